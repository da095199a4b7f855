#include "offthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <semaphore>

namespace {

QThreadPool& workerPool()
{
    // Goes with the application object, which waits for its threads.
    static QPointer<QThreadPool> pool;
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
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::binary_semaphore finished{0};
    workerPool().start([&work, &loop, &done, &finished] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        finished.release();
    });
    if (!done)
        loop.exec();
    // The worker touches `loop` until it has posted the quit; a quit still
    // queued goes with `loop`.
    finished.acquire();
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
        m_posted = false;
        if (!m_pending)
            return;
        m_pending = false;
        position = m_position;
        size = m_size;
    }
    if (m_handler)
        m_handler(position, size);
}
