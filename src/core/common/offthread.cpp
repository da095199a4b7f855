/*
 * Runs blocking work on pooled threads and brings its end and its progress back to the owning
 * thread as queued calls. A job and its worker share one Run; the queued call to ended() releases
 * it, quits the loops that wait() turns and calls `finished`, while the destructor waits on the
 * Run's own flag instead. ProgressRelay keeps one pending report under a mutex and posts a call to
 * deliver it.
 */
#include "offthread.h"

#include "common/cancelscope.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>

namespace {

QThreadPool& workerPool()
{
    // Goes with the application object, which waits for its threads.
    static QPointer<QThreadPool> pool;
    // The pointer turns null when the application object deletes the pool, so a later application
    // object gets a new one.
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // Far more than ever run at once: each waiting caller holds one.
        pool->setMaxThreadCount(256);
        pool->setExpiryTimeout(60 * 1000);
    }
    return *pool;
}

} // namespace

void RunOffThread(const std::function<void()>& work)
{
    OffThreadJob job;
    // Capturing by reference holds because wait() below keeps this frame alive until the work is
    // done.
    job.start([&work](const CancelFlag&) { work(); });
    job.wait();
}

// Owned by the job and the worker together, so the mutex and the condition outlast whichever lets
// go first.
struct OffThreadJob::Run
{
    CancelFlag cancel;
    Work work;
    std::mutex mutex;
    std::condition_variable endedChanged;
    bool ended = false;
};

OffThreadJob::OffThreadJob()
    : m_context(std::make_unique<QObject>())
{
}

OffThreadJob::~OffThreadJob()
{
    // ended() clears m_run, so a set one means that the end has not been handled yet.
    if (!m_run)
        return;
    m_run->cancel.request();
    std::unique_lock<std::mutex> lock(m_run->mutex);
    m_run->endedChanged.wait(lock, [this] { return m_run->ended; });
}

bool OffThreadJob::start(Work work, std::function<void()> finished)
{
    if (m_running)
        return false;
    auto run = std::make_shared<Run>();
    QCoreApplication* app = QCoreApplication::instance();
    // In place, m_run and m_running stay untouched: cancel() does not reach this work, and
    // `finished` has run before start returns.
    if (!app || QThread::currentThread() != app->thread()) {
        {
            const CancelScope scope(&run->cancel);
            work(run->cancel);
        }
        if (finished)
            finished();
        return true;
    }
    run->work = std::move(work);
    m_run = run;
    m_finished = std::move(finished);
    m_running = true;
    workerPool().start([this, run, context = m_context.get()] {
        {
            const CancelScope scope(&run->cancel);
            run->work(run->cancel);
            // What the work holds goes before its owner may.
            run->work = nullptr;
        }
        // Dropped with the context when the job went first; the job waits
        // for `ended` below before it lets the context go.
        QMetaObject::invokeMethod(
            context,
            [this, run] {
                if (run == m_run)
                    ended();
            },
            Qt::QueuedConnection);
        {
            // Has to follow the posting above: once the flag is seen, the destructor may delete
            // the context.
            const std::lock_guard<std::mutex> lock(run->mutex);
            run->ended = true;
        }
        run->endedChanged.notify_all();
    });
    return true;
}

void OffThreadJob::ended()
{
    m_run.reset();
    m_running = false;
    // quit() only marks a loop to end; wait() returns after this call has, and so after
    // `finished`.
    for (QEventLoop* loop : m_waiting)
        loop->quit();
    // Moved out first: `finished` may start the next run.
    const std::function<void()> finished = std::move(m_finished);
    m_finished = nullptr;
    if (finished)
        finished();
}

void OffThreadJob::cancel()
{
    if (m_run)
        m_run->cancel.request();
}

bool OffThreadJob::cancelRequested() const
{
    return m_run && m_run->cancel.requested();
}

void OffThreadJob::wait(QEventLoop::ProcessEventsFlags flags)
{
    if (!m_running)
        return;
    QEventLoop loop;
    m_waiting.push_back(&loop);
    loop.exec(flags);
    m_waiting.erase(std::find(m_waiting.begin(), m_waiting.end(), &loop));
}

ProgressRelay::ProgressRelay(Handler handler)
    : m_handler(std::move(handler))
    , m_context(std::make_unique<QObject>())
{
}

ProgressRelay::~ProgressRelay() = default;

void ProgressRelay::report(qint64 position, qint64 size)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_size = size;
        m_position = position;
        m_pending = true;
        if (QThread::currentThread() != m_context->thread()) {
            // With a call already queued, newer values just replace the older ones it will
            // deliver.
            post = !m_posted;
            m_posted = true;
        }
    }
    if (QThread::currentThread() == m_context->thread())
        deliver();
    else if (post)
        QMetaObject::invokeMethod(
            m_context.get(), [this] { deliver(); }, Qt::QueuedConnection);
}

void ProgressRelay::flush()
{
    deliver();
}

void ProgressRelay::deliver()
{
    qint64 position;
    qint64 size;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared before the handler runs, so a report arriving meanwhile posts a new call.
        m_posted = false;
        if (!m_pending)
            return;
        m_pending = false;
        position = m_position;
        size = m_size;
    }
    // Called without the lock, so the handler may itself report.
    if (m_handler)
        m_handler(position, size);
}
