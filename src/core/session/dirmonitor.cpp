#include "dirmonitor.h"

#include "platform/dirwatch.h"
#include "platform/filesysteminfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

constexpr int kSliceMs = 100;
// A burst longer than this is reported while it goes on rather than after it.
constexpr int kLongestDelayTicks = 10;

std::atomic<int> g_runningWorkers{0};

struct FileFacts
{
    qint64 size = -1;
    qint64 written = 0;
    bool operator==(const FileFacts& other) const { return size == other.size && written == other.written; }
};
using Snapshot = QHash<QString, FileFacts>;

Snapshot takeSnapshot(const QString& folder, const QString& mask)
{
    Snapshot snapshot;
    const QFileInfoList files = QDir(folder).entryInfoList({mask}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& file : files)
        snapshot.insert(file.fileName(), {file.size(), file.lastModified().toMSecsSinceEpoch()});
    return snapshot;
}

struct WorkerSetup
{
    QString folder;
    bool subs = false;
    unsigned filter = 0;
    TOrb_DirMonitor::PollMode pollMode = TOrb_DirMonitor::PollMode::Auto;
    bool remote = false;
    int pollInterval = 2000;
    QString pollMask;
};

} // namespace

struct TOrb_DirMonitor::Worker
{
    std::atomic<bool> changed{false};
    std::atomic<bool> stop{false};
    // The watch is set up and the first snapshot taken: later changes count.
    std::atomic<bool> ready{false};
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;

    // Sleeps one slice, waking early when asked to end.
    void pause()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait_for(lock, std::chrono::milliseconds(kSliceMs), [this] { return stop.load(); });
    }

    void run(const WorkerSetup& setup)
    {
        changed = false;
        auto watch = DirectoryWatch::create();
        bool notified =
            setup.pollMode != PollMode::Only && watch && watch->open(setup.folder, setup.subs, setup.filter);
        // Polling covers what notifications cannot see: other machines'
        // writes on a share, or a folder the platform refuses to watch.
        const bool polled = setup.pollMode == PollMode::Always || setup.pollMode == PollMode::Only
            || (setup.pollMode == PollMode::Auto && (setup.remote || !notified));
        const bool pollCounts =
            (setup.filter & (DirWatchFilter::FileName | DirWatchFilter::Size | DirWatchFilter::LastWrite)) != 0;
        Snapshot snapshot;
        if (polled)
            snapshot = takeSnapshot(setup.folder, setup.pollMask);
        auto lastPoll = std::chrono::steady_clock::now();
        ready = notified || polled;

        while ((notified || polled) && !stop) {
            if (notified) {
                switch (watch->wait(kSliceMs)) {
                case DirectoryWatch::Wait::Changed: changed = true; break;
                case DirectoryWatch::Wait::Timeout: break;
                case DirectoryWatch::Wait::Failed: notified = false; break;
                }
            } else {
                pause();
            }
            if (polled && !stop
                && std::chrono::steady_clock::now() - lastPoll >= std::chrono::milliseconds(setup.pollInterval)) {
                Snapshot now = takeSnapshot(setup.folder, setup.pollMask);
                if (pollCounts && now != snapshot)
                    changed = true;
                snapshot = std::move(now);
                lastPoll = std::chrono::steady_clock::now();
            }
        }
        watch.reset();
        --g_runningWorkers;
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_all();
    }
};

TOrb_DirMonitor::TOrb_DirMonitor(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(kSliceMs);
    connect(&m_timer, &QTimer::timeout, this, &TOrb_DirMonitor::tick);
}

TOrb_DirMonitor::~TOrb_DirMonitor()
{
    m_timer.stop();
    if (!m_active)
        return;
    std::shared_ptr<Worker> worker = m_worker;
    deactivate();
    // Give the worker its slice to end, so it does not outlive the program's
    // own teardown.
    std::unique_lock<std::mutex> lock(worker->mutex);
    worker->done.wait_for(lock, std::chrono::milliseconds(250), [&worker] { return worker->finished; });
}

unsigned TOrb_DirMonitor::NotifyFilter(TOrb_NotifyOptions options)
{
    unsigned filter = 0;
    if (options & fmFilename)
        filter |= DirWatchFilter::FileName;
    if (options & fmDirname)
        filter |= DirWatchFilter::DirName;
    if (options & fmAttributes)
        filter |= DirWatchFilter::Attributes;
    if (options & fmSize)
        filter |= DirWatchFilter::Size;
    if (options & fmLastWrite)
        filter |= DirWatchFilter::LastWrite;
    if (options & fmSecurity)
        filter |= DirWatchFilter::Security;
    return filter;
}

void TOrb_DirMonitor::SetActive(bool value)
{
    if (value)
        activate();
    else
        deactivate();
}

void TOrb_DirMonitor::activate()
{
    if (m_active || m_folder.isEmpty() || !QFileInfo(m_folder).isDir())
        return;
    const unsigned filter = NotifyFilter(m_options);
    if (filter == 0)
        return;

    WorkerSetup setup{
        m_folder,       m_subs,    filter, m_pollMode, m_pollMode == PollMode::Auto && !FileSystemIsLocal(m_folder),
        m_pollInterval, m_pollMask};
    auto worker = std::make_shared<Worker>();
    try {
        ++g_runningWorkers;
        std::thread([worker, setup] { worker->run(setup); }).detach();
    } catch (const std::system_error&) {
        // No thread: the monitor reports itself active and stays silent,
        // as it does when the platform refuses to watch the folder.
        --g_runningWorkers;
        worker->finished = true;
    }
    m_worker = worker;
    m_watchingReported = false;
    m_pending = false;
    m_pendingTicks = 0;
    m_active = true;
    m_timer.start();
}

void TOrb_DirMonitor::deactivate()
{
    if (!m_active)
        return;
    m_timer.stop();
    if (m_worker) {
        m_worker->stop = true;
        m_worker->done.notify_all();
        m_worker->changed = false;
    }
    m_worker.reset();
    m_pending = false;
    m_pendingTicks = 0;
    m_active = false;
}

void TOrb_DirMonitor::tick()
{
    if (!m_worker)
        return;
    if (!m_watchingReported && m_worker->ready) {
        m_watchingReported = true;
        Q_EMIT watching();
    }
    // A burst of changes (one project save writes a temporary file, a
    // backup copy and the file itself) is reported once, after a quiet tick.
    if (m_worker->changed.exchange(false)) {
        m_pending = true;
        if (++m_pendingTicks < kLongestDelayTicks)
            return;
    } else if (!m_pending) {
        return;
    }
    m_pending = false;
    m_pendingTicks = 0;
    m_timer.stop();
    DoChangedEvent();
    // The handler may have moved or stopped the monitor.
    if (m_active && m_worker) {
        m_timer.start();
        m_worker->changed = false;
    }
}

void TOrb_DirMonitor::DoChangedEvent()
{
    Q_EMIT OnChange();
}

int TOrb_DirMonitor::runningWorkers()
{
    return g_runningWorkers.load();
}
