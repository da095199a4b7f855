/*
 * Creates the platform's FileTypes on first use and keeps it until exit.
 */
#include "filetypes.h"

#include <memory>

FileTypes& FileTypes::instance()
{
    static std::unique_ptr<FileTypes> types(CreatePlatformFileTypes());
    return *types;
}
