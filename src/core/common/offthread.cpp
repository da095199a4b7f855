#include "offthread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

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
    m_pool->start([&work, &loop, &done] {
        work();
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done)
        loop.exec();
    // The posted quit may still be on its way; the pool's thread is idle
    // once it is, and nothing refers to `loop` afterwards.
    m_pool->waitForDone();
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
