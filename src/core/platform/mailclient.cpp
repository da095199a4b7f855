/*
 * Creates the platform's mail client on first use and keeps it until exit.
 */
#include "mailclient.h"

#include <memory>

MailClient& MailClient::instance()
{
    static std::unique_ptr<MailClient> client(CreatePlatformMailClient());
    return *client;
}
