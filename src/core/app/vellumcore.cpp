#include "vellumcore.h"

#include "app/prompt.h"
#include "platform/desktopservices.h"

VellumCore::VellumCore(Prompt& prompt, QObject* parent)
    : QObject(parent)
    , m_prompt(prompt)
    , m_log(settings, prompt)
    , m_windows(settings)
{
    ResetProject(project);
}

DesktopServices& VellumCore::desktop() const
{
    return DesktopServices::instance();
}

int VellumCore::selectedRevisionIndex() const
{
    const int count = int(project.revision.size());
    if (view.revisionRow < 0 || view.revisionRow >= count)
        return -1;
    return count - 1 - view.revisionRow;
}

int VellumCore::selectedReleaseIndex() const
{
    const int count = int(project.release.size());
    if (view.releaseRow < 0 || view.releaseRow >= count)
        return -1;
    return count - 1 - view.releaseRow;
}

void VellumCore::overrideForThisRun(const std::optional<QString>& user, bool saveEveryChange)
{
    if (user) {
        m_rememberedUser = settings.user;
        settings.user = *user;
    }
    if (saveEveryChange) {
        m_rememberedSaving = settings.saveprojectonrevision;
        settings.saveprojectonrevision = true;
    }
}

bool VellumCore::saveSettings()
{
    tsettingsdata stored = settings;
    if (m_rememberedUser)
        stored.user = *m_rememberedUser;
    if (m_rememberedSaving)
        stored.saveprojectonrevision = *m_rememberedSaving;
    QString error;
    if (SaveSettings(stored, layout, &error))
        return true;
    m_prompt.error(error);
    return false;
}
