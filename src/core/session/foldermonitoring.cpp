/*
 * Keeps a directory monitor pointed at the configured project folder and turns its bare "something
 * changed" event into a report on particular files. The event carries no file name, so the report
 * lists the project files and picks those whose write time lies close to the moment the change was
 * noticed. That moment is therefore kept when a report has to wait for long work to finish.
 */
#include "foldermonitoring.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "model/projectfile.h"
#include "session/projectsession.h"

#include <QFileInfo>

namespace {

// Changes further from now than this were not what woke the monitor.
constexpr double kRecentDays = 10.0 / 86400.0;

} // namespace

FolderMonitoring::FolderMonitoring(VellumCore& core)
    : QObject(&core)
    , m_core(core)
{
    // The name is the key by which `of` finds this object among the core's children; changing it
    // in one place only would create a new instance on each call.
    setObjectName(QStringLiteral("vellum-folder-monitoring"));
    m_monitor.SetSubs(false);
    m_monitor.SetOptions(TOrb_DirMonitor::fmLastWrite);
    // The mask limits only the monitor's polling. Notifications can come from other files too, so
    // the report filters by name again.
    m_monitor.setPollMask(QStringLiteral("*.hrp"));
    connect(&m_monitor, &TOrb_DirMonitor::OnChange, this, &FolderMonitoring::handleChange);
    // A change seen while a command's long work runs is reported after the
    // work, never in the middle of the command.
    connect(
        &core, &VellumCore::longWorkFinished, this,
        [this] {
            // Zero means nothing is waiting. The time is cleared before reporting, so a change
            // deferred while the report runs is not wiped afterwards.
            if (m_deferredAt != 0) {
                const double noticed = m_deferredAt;
                m_deferredAt = 0;
                report(noticed);
            }
        },
        Qt::QueuedConnection);
}

// A new instance is owned by the core, its parent, and is deleted with it.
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

// Can be called repeatedly: an unchanged folder leaves the running monitor alone.
void FolderMonitoring::apply()
{
    const QString path = m_core.settings.projectpath;
    if (m_core.settings.disablemonitoring || path.isEmpty() || !QFileInfo(path).isDir()) {
        m_monitor.SetActive(false);
        // Clearing the folder makes the comparison below see a difference when monitoring is
        // enabled again, even for the same path.
        m_monitor.SetFolder(QString());
        m_core.addtolog(QStringLiteral("Folder monitoring disabled."), LogType::Detail);
        return;
    }
    if (m_monitor.Folder() != path) {
        // The monitor reads its folder only on activation, so it has to be stopped and started
        // around the change.
        m_monitor.SetActive(false);
        m_monitor.SetFolder(path);
        m_monitor.SetActive(true);
        m_core.addtolog(QStringLiteral("Monitoring folder ") + path, LogType::Detail);
    }
}

void FolderMonitoring::handleChange()
{
    if (m_core.longWorkRunning()) {
        // The first sighting is kept. A file written at 12:00:00 and noticed at once still matches
        // after work that ends at 12:01:00, because the report compares with the noticed time.
        if (m_deferredAt == 0)
            m_deferredAt = Clock::now();
        return;
    }
    report(Clock::now());
}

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
        // The window reaches 10 seconds both ways: a file written 2 seconds before `now` is
        // reported, one exactly 10 seconds away is not.
        if (qAbs(written - now) >= kRecentDays)
            continue;
        const QString name = info.fileName();
        const QString path = AddBackslash(folder) + name;
        const QString modifier = ReadProjectModifier(path);
        // The user's own saves and changes to other projects only reach the detail log below.
        if (modifier != m_core.settings.user && !openName.isEmpty() && name == openName) {
            m_core.addtolog(name + QStringLiteral(" was updated ") + LocaleFormat::TimeToStr(written)
                                + QStringLiteral(" by ") + modifier + u'!',
                            LogType::Alert);
            // Raised before the question, which blocks until it is answered.
            Q_EMIT bringToFrontRequested();
            if (m_core.prompt().question(reopenQuestion(modifier)))
                ProjectSession(m_core).openProject(path);
            // Ends the report whatever the answer; reopening may have replaced the project that
            // `openName` was taken from.
            return;
        }
        m_core.addtolog(name + QStringLiteral(" was updated by ") + modifier + u'.', LogType::Detail);
    }
}
