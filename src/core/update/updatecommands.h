#pragma once

// The main window's two uses of the update client: the silent check when it
// is first activated, and the Help menu's "Internet Update".

#include "app/prompt.h"

class UpdateClient;
class VellumCore;

// Shows the update window modally; opening it runs the full update.
struct UpdateWindowRequest : DialogRequest
{
    bool installerStarted = false; // out: the program is to end
};

// "Internet Update": logs the start and shows the update window. True when
// an installer was started and the program is to end.
bool InternetUpdate(VellumCore& core);
// The silent check; when it finds a newer build, asks whether to download
// it now and on Yes shows the update window. True when an installer was
// started and the program is to end.
bool OfferUpdateAtStart(VellumCore& core, UpdateClient& client);
