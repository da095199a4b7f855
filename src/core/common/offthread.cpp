#include "offthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

#include <semaphore>

OffThreadRunner::OffThreadRunner()
    : m_pool(std::make_unique<QThreadPool>())
{
    m_pool->setMaxThreadCount(1);
    // One thread kept for the whole run: thousands of small files would
    // otherwise each pay for a new thread.
    m_pool->setExpiryTimeout(-1);
}

OffThreadRunner::~OffThreadRunner()
{
    m_pool->waitForDone();
}

void OffThreadRunner::run(const std::function<void()>& work)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::binary_semaphore finished{0};
    m_pool->start([&work, &loop, &done, &finished] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        finished.release();
    });
    if (!done)
        loop.exec();
    // The worker touches `loop` until it has posted the quit; a quit still
    // queued goes with `loop`. Waiting for the pool instead would end its
    // thread, and every call would pay for a new one.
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
