/*
 * Keeps the state commands share and turns it into what they need: table rows into record indexes,
 * settings into a saved file, a work function into a run the prompt hosts. Overrides for one run
 * change the live settings and are undone only in the copy that saveSettings writes. Long work is
 * counted, so nested runs share one stop flag and one finishing signal.
 */
#include "vellumcore.h"

#include "app/prompt.h"
#include "common/cancelscope.h"
#include "platform/desktopservices.h"
#include "storage/objectpresence.h"
#include "storage/s3/s3archivesource.h"

// The log and the window store are built from the settings member, which must be declared before
// them; the store keeps a reference, so folders set later reach it.
VellumCore::VellumCore(Prompt& prompt, QObject* parent)
    : QObject(parent)
    , m_prompt(prompt)
    , m_log(settings, prompt)
    , m_windows(settings)
{
    ResetProject(project);
    RegisterObjectStoreArchives();
}

VellumCore::~VellumCore()
{
    // What this run kept fresh on object stores says it ended.
    EndStorePresence();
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
    // With 5 records, row 0 gives index 4 and row 4 gives index 0.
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
    if (SaveSettings(stored, layout, &error)) {
        m_settingsError.clear();
        return true;
    }
    // Settings are saved after every open and save: the same failure is told once.
    if (error != m_settingsError)
        m_prompt.error(error);
    // A success clears this text, so a failure that returns afterwards is told again.
    m_settingsError = error;
    return false;
}

void VellumCore::runLongWorkInPrompt(const std::function<void()>& work)
{
    // A stop asked for earlier work is not one for this work.
    if (m_longWork++ == 0)
        m_cancel.clear();
    // Code deep in the work (a store's requests) finds the stop request here.
    m_prompt.runLongWork(
        [this, &work] {
            const CancelScope scope(&m_cancel);
            work();
        },
        m_cancel);
    if (--m_longWork == 0)
        Q_EMIT longWorkFinished();
}

QList<int> VellumCore::selectedRecordIndexes(Page page) const
{
    if (page != Page::Revisions && page != Page::Releases)
        return {};
    const bool revisions = page == Page::Revisions;
    const int count = int(revisions ? project.revision.size() : project.release.size());
    QList<int> rows;
    // Without a window, a row of -1 becomes 0; with no records the range check below drops it and
    // the list stays empty.
    if (view.selectedRows)
        rows = view.selectedRows(page);
    else
        rows = {std::max(0, revisions ? view.revisionRow : view.releaseRow)};
    QList<int> indexes;
    for (const int row : std::as_const(rows)) {
        if (row >= 0 && row < count)
            indexes << count - 1 - row;
    }
    return indexes;
}
