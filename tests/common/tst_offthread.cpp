// Work started off the calling thread while the caller goes on: told on the
// starting thread when it ends, stopped through its flag, and never left
// running behind a job that is gone.

#include "common/cancelscope.h"
#include "common/offthread.h"
#include "testenvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Spins until the work is asked to stop, both through the flag it is given
// and through its thread's current one; false after ten seconds.
bool untilCancelled(const CancelFlag& cancel)
{
    const QDeadlineTimer deadline(10000);
    while (!cancel.requested() || !CurrentWorkCancelled()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(1);
    }
    return true;
}

} // namespace

class TestOffThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsOffThreadAndTellsTheStartingThread();
    void cancelReachesTheWork();
    void oneRunAtATime();
    void destroyedMidWorkStopsItAndWaits();
    void waitTurnsTheEventLoop();
    void inPlaceOffTheApplicationThread();
};

void TestOffThread::runsOffThreadAndTellsTheStartingThread()
{
    OffThreadJob job;
    std::atomic<QThread*> workThread{nullptr};
    QThread* finishedThread = nullptr;
    bool runningInFinished = true;
    QVERIFY(job.start([&](const CancelFlag&) { workThread = QThread::currentThread(); },
                      [&] {
                          finishedThread = QThread::currentThread();
                          runningInFinished = job.running();
                      }));
    QVERIFY(job.running());
    job.wait();
    QVERIFY(!job.running());
    QVERIFY(workThread.load() && workThread.load() != QThread::currentThread());
    QCOMPARE(finishedThread, QThread::currentThread());
    QVERIFY(!runningInFinished);
    QVERIFY(!job.cancelRequested());
}

void TestOffThread::cancelReachesTheWork()
{
    OffThreadJob job;
    std::atomic<bool> stopped{false};
    bool finished = false;
    QVERIFY(job.start([&](const CancelFlag& cancel) { stopped = untilCancelled(cancel); }, [&] { finished = true; }));
    QTest::qWait(20);
    QVERIFY(job.running());
    job.cancel();
    QVERIFY(job.cancelRequested());
    QTRY_VERIFY(finished);
    QVERIFY(stopped);
    // The next run starts with a flag of its own.
    bool requested = true;
    QVERIFY(job.start([&](const CancelFlag& cancel) { requested = cancel.requested() || CurrentWorkCancelled(); }));
    job.wait();
    QVERIFY(!requested);
}

void TestOffThread::oneRunAtATime()
{
    OffThreadJob job;
    std::atomic<bool> release{false};
    int runs = 0;
    QVERIFY(job.start(
        [&](const CancelFlag&) {
            while (!release)
                QThread::msleep(1);
        },
        [&] { ++runs; }));
    bool secondRan = false;
    QVERIFY(!job.start([&](const CancelFlag&) { secondRan = true; }));
    release = true;
    job.wait();
    QCOMPARE(runs, 1);
    QVERIFY(!secondRan);
    // `finished` may start the next run.
    QVERIFY(
        job.start([](const CancelFlag&) {}, [&] { QVERIFY(job.start([&](const CancelFlag&) { secondRan = true; })); }));
    job.wait();
    job.wait();
    QVERIFY(secondRan);
}

void TestOffThread::destroyedMidWorkStopsItAndWaits()
{
    auto job = std::make_unique<OffThreadJob>();
    std::atomic<bool> started{false};
    std::atomic<bool> ended{false};
    bool finished = false;
    QVERIFY(job->start(
        [&](const CancelFlag& cancel) {
            started = true;
            if (untilCancelled(cancel))
                QThread::msleep(50); // the last safe point is a while away
            ended = true;
        },
        [&] { finished = true; }));
    QTRY_VERIFY(started);
    job.reset();
    QVERIFY(ended);
    // What was already on its way to the job is dropped with it.
    QCoreApplication::processEvents();
    QTest::qWait(20);
    QVERIFY(!finished);
}

void TestOffThread::waitTurnsTheEventLoop()
{
    OffThreadJob job;
    std::atomic<bool> release{false};
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 3)
            release = true;
    });
    timer.start(1);
    QVERIFY(job.start([&](const CancelFlag&) {
        const QDeadlineTimer deadline(10000);
        while (!release && !deadline.hasExpired())
            QThread::msleep(1);
    }));
    job.wait();
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
}

void TestOffThread::inPlaceOffTheApplicationThread()
{
    QThread* workThread = nullptr;
    QThread* finishedThread = nullptr;
    QThread* caller = nullptr;
    bool scoped = false;
    std::thread other([&] {
        caller = QThread::currentThread();
        OffThreadJob job;
        job.start(
            [&](const CancelFlag& cancel) {
                workThread = QThread::currentThread();
                scoped = CurrentCancelFlag() == &cancel;
            },
            [&] { finishedThread = QThread::currentThread(); });
        job.wait();
    });
    other.join();
    QCOMPARE(workThread, caller);
    QCOMPARE(finishedThread, caller);
    QVERIFY(scoped);
}

VELLUM_TEST_MAIN(TestOffThread)
#include "tst_offthread.moc"
