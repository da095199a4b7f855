/*
 * Ties the silent check and the menu command to the update window, passing back whether the
 * program must now end.
 */
#include "updatecommands.h"

#include "app/applog.h"
#include "app/vellumcore.h"
#include "update/updateclient.h"

namespace {

bool showUpdateWindow(VellumCore& core)
{
    UpdateWindowRequest request;
    core.prompt().showDialog(request);
    return request.installerStarted;
}

} // namespace

bool InternetUpdate(VellumCore& core)
{
    core.addtolog(QStringLiteral("Checking product updates.."), LogType::Detail);
    return showUpdateWindow(core);
}

bool OfferUpdateAtStart(VellumCore& core, UpdateClient& client)
{
    // Also false when the check failed or another is running, so no question appears then.
    if (!client.UpdateAvailable())
        return false;
    if (!core.prompt().question(QStringLiteral("Update available. Do you want to download it now?")))
        return false;
    return showUpdateWindow(core);
}
