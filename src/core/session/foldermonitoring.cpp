/*
 * Tells the user when someone else has saved the open project, and logs other project file
 * updates. apply() picks one of two sources from the settings: a directory monitor for an ordinary
 * folder, or a timer that starts a listing thread for an object store. Both lead to a report on
 * the owner's thread, put off while long work runs. The listing thread works on copies and posts
 * its answer back, so the known versions and deferred changes are touched by one thread only.
 */
#include "foldermonitoring.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "common/daycount.h"
#include "common/fileutils.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "model/projectfile.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"

#include <QFileInfo>

namespace {

// Changes further from now than this were not what woke the monitor.
constexpr double kRecentDays = 10.0 / 86400.0;

} // namespace

// Becomes a child of the core, which therefore owns and deletes it.
FolderMonitoring::FolderMonitoring(VellumCore& core)
    : QObject(&core)
    , m_core(core)
{
    // of() finds the existing instance by this name; without it each call would create another.
    setObjectName(QStringLiteral("vellum-folder-monitoring"));
    m_monitor.SetSubs(false);
    m_monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
    // The mask narrows only the monitor's polling. Platform notifications can come from any file
    // in the folder, so report() looks for the project files itself.
    m_monitor.setPollMask(QStringLiteral("*.hrp"));
    connect(&m_monitor, &TOrb_DirMonitor::OnChange, this, &FolderMonitoring::handleChange);
    // A change seen while a command's long work runs is reported after the
    // work, never in the middle of the command.
    connect(
        &core, &VellumCore::longWorkFinished, this,
        [this] {
            // Zero means nothing is waiting. The field is cleared before reporting, so that a
            // change noticed while the question is open is not wiped out afterwards.
            if (m_deferredAt != 0) {
                const double noticed = m_deferredAt;
                m_deferredAt = 0;
                report(noticed);
            }
        },
        Qt::QueuedConnection);
    m_storeTimer.setInterval(5000);
    connect(&m_storeTimer, &QTimer::timeout, this, &FolderMonitoring::pollStore);
    connect(
        &core, &VellumCore::longWorkFinished, this,
        [this] {
            if (!m_storeDeferred.isEmpty()) {
                // Copied and cleared first for the same reason: reporting may open a prompt or a
                // project, and new changes may be added meanwhile.
                const QVector<StoredChange> changes = m_storeDeferred;
                m_storeDeferred.clear();
                reportStored(changes);
            }
        },
        Qt::QueuedConnection);
}

FolderMonitoring::~FolderMonitoring()
{
    stopPolling();
}

// Joins the thread because it uses this object and because destroying a joinable std::thread ends
// the program. The call waits for a listing or read in progress. Forgetting the versions makes the
// next listing a new baseline.
void FolderMonitoring::stopPolling()
{
    m_storeTimer.stop();
    if (m_poll.joinable())
        m_poll.join();
    m_storeFolder.clear();
    m_storeVersions.clear();
    m_storeKnown = false;
}

bool FolderMonitoring::watching() const
{
    return m_monitor.Active() || m_storeTimer.isActive();
}

void FolderMonitoring::setStorePollInterval(int milliseconds)
{
    m_storeTimer.setInterval(qMax(100, milliseconds));
}

// Creates the instance on first use.
FolderMonitoring& FolderMonitoring::of(VellumCore& core)
{
    auto* existing =
        core.findChild<FolderMonitoring*>(QStringLiteral("vellum-folder-monitoring"), Qt::FindDirectChildrenOnly);
    return existing ? *existing : *new FolderMonitoring(core);
}

QString FolderMonitoring::reopenQuestion(const QString& modifier)
{
    return modifier + QStringLiteral(" has updated project you've open!\nDo you want to re-open project?");
}

// Can be called after any settings change: an unchanged path keeps its running watch and, for a
// store, its known versions.
void FolderMonitoring::apply()
{
    const QString path = m_core.settings.projectpath;
    if (!m_core.settings.disablemonitoring && IsObjectStorePath(path)) {
        m_monitor.SetActive(false);
        m_monitor.SetFolder(QString());
        if (m_storeFolder != path) {
            stopPolling();
            m_storeFolder = path;
            m_storeTimer.start();
            m_core.addtolog(QStringLiteral("Monitoring folder ") + path, LogType::Detail);
            // Takes the baseline at once instead of after the first timer interval.
            pollStore();
        }
        return;
    }
    if (!m_storeFolder.isEmpty())
        stopPolling();
    if (m_core.settings.disablemonitoring || path.isEmpty() || !QFileInfo(path).isDir()) {
        m_monitor.SetActive(false);
        m_monitor.SetFolder(QString());
        m_core.addtolog(QStringLiteral("Folder monitoring disabled."), LogType::Detail);
        return;
    }
    // Disabling clears the monitor's folder, so enabling the same path again also counts as a
    // change. The monitor must be stopped first, since it ignores activation while active and its
    // worker keeps the old folder.
    if (m_monitor.Folder() != path) {
        m_monitor.SetActive(false);
        m_monitor.SetFolder(path);
        m_monitor.SetActive(true);
        m_core.addtolog(QStringLiteral("Monitoring folder ") + path, LogType::Detail);
    }
}

// Keeps the time of the first notice, because report() compares write times with it. For a file
// written at 12:00:00 and work ending at 12:05:00, the difference stays near 0 instead of 300
// seconds.
void FolderMonitoring::handleChange()
{
    if (m_core.longWorkRunning()) {
        if (m_deferredAt == 0)
            m_deferredAt = Clock::now();
        return;
    }
    report(Clock::now());
}

// The listing and the reads run on a thread of their own, so a slow store
// never holds up the window; what changed comes back to this thread.
void FolderMonitoring::pollStore()
{
    // The flag is set only when there is a folder, and it keeps two polls from overlapping.
    if (m_storeFolder.isEmpty() || m_polling.exchange(true))
        return;
    // The previous thread has already posted its answer, so this wait is short; assigning to a
    // joinable std::thread would end the program.
    if (m_poll.joinable())
        m_poll.join();
    const QString folder = m_storeFolder;
    const QHash<QString, QString> known = m_storeVersions;
    const bool first = !m_storeKnown;
    m_poll = std::thread([this, folder, known, first] {
        QVector<StoreEntry> entries;
        QVector<StoredChange> changes;
        QHash<QString, QString> versions;
        const std::shared_ptr<BackupStore> store = StoreFor(folder);
        const bool listed = store->list(folder, QStringLiteral("*.hrp"), entries);
        for (const StoreEntry& entry : entries) {
            if (entry.isFolder)
                continue;
            versions.insert(entry.name, entry.version);
            // The first listing only records versions. Later, a name not yet known compares as an
            // empty version, so a new file with a version counts as changed.
            if (first || known.value(entry.name) == entry.version)
                continue;
            // A failed read still yields a change, with an empty modifier.
            const StoreRead read = store->read(entry.path, IniFile::MaxFileSize);
            changes.append({entry.name, entry.path, read.ok() ? PeekProjectData(read.data).modifier : QString(),
                            DateTimeToDays(entry.modified.toLocalTime())});
        }
        QMetaObject::invokeMethod(
            this,
            [this, folder, listed, versions, changes] {
                // Cleared before the checks, or an outdated answer would block every later poll.
                m_polling = false;
                // An answer for a folder no longer watched, or a store out of reach, changes nothing.
                if (!listed || folder != m_storeFolder)
                    return;
                m_storeVersions = versions;
                m_storeKnown = true;
                if (changes.isEmpty())
                    return;
                if (m_core.longWorkRunning()) {
                    // The versions have already moved on, so the next poll would not find these
                    // changes again.
                    m_storeDeferred += changes;
                    return;
                }
                reportStored(changes);
            },
            Qt::QueuedConnection);
    });
}

// Changes are logged in turn until one concerns the open project and comes from another user; that
// one raises the question and ends the report.
void FolderMonitoring::reportStored(const QVector<StoredChange>& changes)
{
    const QString openName = StorePath::nameOf(m_core.project.filename);
    for (const StoredChange& change : changes) {
        if (change.modifier != m_core.settings.user && !openName.isEmpty() && change.name == openName
            && StorePath::universal(change.path) == StorePath::universal(m_core.project.filename)) {
            m_core.addtolog(change.name + QStringLiteral(" was updated ") + LocaleFormat::TimeToStr(change.written)
                                + QStringLiteral(" by ") + change.modifier + u'!',
                            LogType::Alert);
            Q_EMIT bringToFrontRequested();
            if (m_core.prompt().question(reopenQuestion(change.modifier)))
                ProjectSession(m_core).openProject(change.path);
            return;
        }
        m_core.addtolog(change.name + QStringLiteral(" was updated by ") + change.modifier + u'.', LogType::Detail);
    }
}

// The monitor does not say which file changed, so every project file written close to `now` is
// taken as a cause.
void FolderMonitoring::report(double now)
{
    const QString folder = m_core.settings.projectpath;
    QStringList found;
    FindFiles(found, folder, QStringLiteral("*.hrp"), QString(), false, true, QChar(), false);
    const QString openName = QFileInfo(m_core.project.filename).fileName();
    for (const QString& entry : found) {
        const QFileInfo info(entry);
        if (!info.isFile())
            continue;
        const double written = GetFileDateTime(entry);
        // Both times are in days: 4 seconds is about 0.000046, below the limit of about 0.000116.
        // The absolute value also admits files stamped slightly later than `now`.
        if (qAbs(written - now) >= kRecentDays)
            continue;
        const QString name = info.fileName();
        const QString path = AddBackslash(folder) + name;
        const QString modifier = ReadProjectModifier(path);
        if (modifier != m_core.settings.user && !openName.isEmpty() && name == openName) {
            m_core.addtolog(name + QStringLiteral(" was updated ") + LocaleFormat::TimeToStr(written)
                                + QStringLiteral(" by ") + modifier + u'!',
                            LogType::Alert);
            Q_EMIT bringToFrontRequested();
            if (m_core.prompt().question(reopenQuestion(modifier)))
                ProjectSession(m_core).openProject(path);
            return;
        }
        m_core.addtolog(name + QStringLiteral(" was updated by ") + modifier + u'.', LogType::Detail);
    }
}
