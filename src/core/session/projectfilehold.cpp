/*
 * Keeps one lock per project file and core, and lets nested holds share it. The constructor looks
 * the file up among the core's HeldLocks: a known file only gets a deeper count, a new one goes
 * through acquire, which tries, waits and reports. The destructor counts down, and the last hold
 * drops the lock. The static functions work on the same map, so they see the holds of the whole
 * core, and retake swaps a lost lock for a new one beneath the open holds.
 */
#include "projectfilehold.h"

#include "app/applog.h"
#include "app/prompt.h"
#include "app/vellumcore.h"
#include "session/projectfilelock.h"
#include "storage/backupstore.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <map>
#include <memory>

namespace {

struct Held
{
    std::unique_ptr<ProjectFileLock> lock;
    // The number of live holds sharing the lock: a command makes it 1, a save inside it 2, and the
    // entry goes when it is back at 0.
    int depth = 0;
};

// The locks one core holds, by file. A child of the core, so every front
// end (window, command line, tests) has its own.
class HeldLocks : public QObject
{
public:
    using QObject::QObject;
    std::map<QString, Held> files;
    int waitLimitMs = 20 * 1000;

    static HeldLocks& of(VellumCore& core)
    {
        // The class has no Q_OBJECT of its own, so by type alone the search would match any
        // QObject child; the name is what finds the right one.
        auto* state = core.findChild<HeldLocks*>(QStringLiteral("vellum-file-locks"), Qt::FindDirectChildrenOnly);
        if (!state) {
            state = new HeldLocks(&core);
            state->setObjectName(QStringLiteral("vellum-file-locks"));
        }
        return *state;
    }
};

// Every lookup in the map must use a key made here, or a held file would not be found; m_file
// already has this form.
QString keyOf(const QString& file)
{
    return StorePath::absolute(file);
}

QString quotedName(const QString& file)
{
    return u'"' + QFileInfo(file).fileName() + u'"';
}

} // namespace

namespace {

// Takes the lock, waiting for another copy up to the core's limit; null
// when it cannot be had (the person was told why, unless `failed` says the
// folder takes no lock file at all and `need` lets the command go on).
std::unique_ptr<ProjectFileLock> acquire(VellumCore& core, const QString& file, ProjectFileHold::Need need,
                                         bool& goOnWithout)
{
    goOnWithout = false;
    HeldLocks& state = HeldLocks::of(core);
    auto lock = std::make_unique<ProjectFileLock>(file);
    Prompt& prompt = core.prompt();
    QElapsedTimer waited;
    waited.start();
    bool waiting = false;
    ProjectFileLock::Outcome outcome;
    for (;;) {
        outcome = lock->tryAcquire(core.settings.user);
        // Asked after every try, whatever its outcome: a try can remove a stale lock and still end
        // Busy because another copy created the file first. Each new try clears the flag, so a
        // removal is logged once.
        if (lock->brokeStale())
            core.addtolog(QStringLiteral("Removed the lock of ") + lock->brokenHolder().describe()
                              + QStringLiteral(" from ") + quotedName(file) + QStringLiteral(": it was left behind."),
                          LogType::Failure);
        // The limit is checked after a try, so even a limit of 0 tries once.
        if (outcome != ProjectFileLock::Outcome::Busy || waited.elapsed() >= state.waitLimitMs)
            break;
        // Only the first busy round logs and calls busyBegin, which the single busyEnd after the
        // loop matches.
        if (!waiting) {
            waiting = true;
            prompt.busyBegin();
            core.addtolog(QStringLiteral("Waiting for ") + lock->holder().describe()
                              + QStringLiteral(" to finish with ") + quotedName(file) + u'.',
                          LogType::Detail);
        }
        // Five slices of 20 ms put about 100 ms between tries, while events are handled every 20
        // ms.
        for (int slice = 0; slice < 5; ++slice) {
            prompt.processEvents();
            QThread::msleep(20);
        }
    }
    if (waiting)
        prompt.busyEnd();

    switch (outcome) {
    case ProjectFileLock::Outcome::Acquired: return lock;
    case ProjectFileLock::Outcome::Failed:
        // Only a failure to create the lock file is excused. A lock that is Busy stops an
        // IfPossible command too, since another copy is at work on the file.
        if (need == ProjectFileHold::Need::IfPossible) {
            goOnWithout = true;
            return nullptr;
        }
        prompt.error(QStringLiteral("Cannot lock project file ") + quotedName(file) + QStringLiteral(":\n")
                     + lock->errorString() + u'.');
        return nullptr;
    case ProjectFileLock::Outcome::Busy: {
        // Adding 500 before dividing rounds to the nearest second: 20040 ms reads as 20, 1600 ms
        // as 2.
        const QString text = QStringLiteral("Project file ") + quotedName(file) + QStringLiteral(" is in use by ")
            + lock->holder().describe() + QStringLiteral(".\nWaited ")
            + QString::number((waited.elapsed() + 500) / 1000) + QStringLiteral(" seconds; try again later.");
        prompt.error(text);
        core.addtolog(text, LogType::Failure);
        return nullptr;
    }
    }
    return nullptr;
}

} // namespace

// Ends in one of three states: ok and held, ok without a lock (a store, or IfPossible in a folder
// that takes none), or neither, when the command must stop.
ProjectFileHold::ProjectFileHold(VellumCore& core, const QString& projectFile, Need need)
    : m_core(core)
    , m_file(keyOf(projectFile))
{
    // A store has no lock files: its saves are compare-and-swap on the
    // object, and its archives are claimed by name (see storage/).
    if (IsObjectStorePath(m_file)) {
        m_ok = true;
        return;
    }
    HeldLocks& state = HeldLocks::of(core);
    auto it = state.files.find(m_file);
    if (it != state.files.end()) {
        // Joins the lock without looking at its file again; whether it is still ours is for
        // stillHeld to tell.
        ++it->second.depth;
        m_ok = m_held = true;
        return;
    }
    bool goOnWithout = false;
    std::unique_ptr<ProjectFileLock> lock = acquire(core, m_file, need, goOnWithout);
    if (lock) {
        // Entered only once the lock is taken, so a refused hold leaves no entry behind.
        state.files.emplace(m_file, Held{std::move(lock), 1});
        m_ok = m_held = true;
        return;
    }
    m_ok = goOnWithout;
}

ProjectFileHold::~ProjectFileHold()
{
    if (!m_held)
        return;
    HeldLocks& state = HeldLocks::of(m_core);
    auto it = state.files.find(m_file);
    // Erasing the entry destroys the ProjectFileLock, whose destructor releases the lock file.
    if (it != state.files.end() && --it->second.depth == 0)
        state.files.erase(it);
}

// Applies to all files of this core. The limit is read anew after each try, so a wait under way
// follows it too.
void ProjectFileHold::setWaitLimit(VellumCore& core, int milliseconds)
{
    HeldLocks::of(core).waitLimitMs = milliseconds;
}

bool ProjectFileHold::isHeld(VellumCore& core, const QString& projectFile)
{
    return HeldLocks::of(core).files.count(keyOf(projectFile)) > 0;
}

bool ProjectFileHold::stillHeld(VellumCore& core, const QString& projectFile, QString* why)
{
    HeldLocks& state = HeldLocks::of(core);
    const auto it = state.files.find(keyOf(projectFile));
    // Without a hold there is nothing another copy could have taken over.
    return it == state.files.end() || it->second.lock->stillHeld(why);
}

std::function<bool(QString* why)> ProjectFileHold::commitCheck(VellumCore& core, const QString& projectFile)
{
    HeldLocks& state = HeldLocks::of(core);
    const auto it = state.files.find(keyOf(projectFile));
    if (it == state.files.end())
        return [](QString*) { return true; };
    // The map is searched here, on the caller's thread; the returned check touches only the lock
    // object. The pointer does not own it, and both the last hold's end and a retake destroy that
    // object.
    ProjectFileLock* lock = it->second.lock.get();
    return [lock](QString* why) { return lock->stillHeld(why); };
}

bool ProjectFileHold::retake(VellumCore& core, const QString& projectFile)
{
    HeldLocks& state = HeldLocks::of(core);
    const auto it = state.files.find(keyOf(projectFile));
    if (it == state.files.end())
        return false;
    // The old lock is someone else's now: dropping ours must leave theirs.
    it->second.lock->release();
    bool goOnWithout = false;
    // Required, so a folder that no longer takes a lock file is reported as an error and not
    // passed over.
    std::unique_ptr<ProjectFileLock> lock = acquire(core, it->first, Need::Required, goOnWithout);
    if (!lock)
        return false;
    // Only the lock is replaced. The depth stays, so the open holds share the new lock and still
    // count down correctly.
    it->second.lock = std::move(lock);
    return true;
}
