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
    m_size = size;
    m_position = position;
    m_pending = true;
    if (QThread::currentThread() == m_context->thread()) {
        deliver();
        return;
    }
    if (!m_posted.exchange(true))
        QMetaObject::invokeMethod(
            m_context.get(), [this] { deliver(); }, Qt::QueuedConnection);
}

void ProgressRelay::flush()
{
    if (m_pending)
        deliver();
}

void ProgressRelay::deliver()
{
    m_posted = false;
    m_pending = false;
    if (m_handler)
        m_handler(m_position, m_size);
}
