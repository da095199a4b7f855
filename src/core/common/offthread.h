#pragma once

// Blocking work (an archive operation, a transfer) runs on a worker thread
// while the calling thread keeps handling its events, so a window stays
// painted and its progress bars move; the caller still reads like a plain
// call. This is the one way work leaves the user-interface thread: commands
// reach it through VellumCore::runLongWork, whose front end decides whether
// to use it (the window's does, holding the person's input off meanwhile,
// since events, clicks included, are delivered during the wait); a window
// that stays usable while its own work runs starts it as an OffThreadJob.

#include "common/cancelflag.h"

#include <QEventLoop>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

// Runs `work` on a worker thread and returns when it has finished, turning
// the calling thread's event loop meanwhile. Called without an application
// object, or from any thread but the application's, it runs `work` in place:
// there is no window there to keep alive. Worker threads are kept and reused
// (a transfer of thousands of small files makes thousands of calls) and a
// new one is started whenever all are busy, so work that waits for an answer
// never starves work the answer starts.
void RunOffThread(const std::function<void()>& work);

// The same worker threads for a window that stays usable while its work
// runs (its own Cancel, its Close): start the work, go on, and be told on
// this thread when it has ended. The work gets the job's stop request,
// which is also its thread's current one (cancelscope.h), so a store's
// request deep inside it stops too. One run at a time.
class OffThreadJob
{
public:
    using Work = std::function<void(const CancelFlag& cancel)>;

    OffThreadJob();
    // Asks running work to stop and waits until it has, without calling its
    // `finished`: the work never outlives what it writes to. Blocks, as the
    // work reaches its next safe point soon; so the work must not wait for
    // this thread (a question through the prompt).
    ~OffThreadJob();
    OffThreadJob(const OffThreadJob&) = delete;
    OffThreadJob& operator=(const OffThreadJob&) = delete;

    // Starts `work` on a worker thread; `finished` runs afterwards on this
    // thread, from its event loop. False, starting nothing, while the last
    // run is still running. Without an application object, or off its
    // thread, both run in place.
    bool start(Work work, std::function<void()> finished = {});
    // From start until `finished` has run.
    bool running() const { return m_running; }
    // Asks the running work to stop at its next safe point.
    void cancel();
    bool cancelRequested() const;
    // Returns once `finished` has run, turning this thread's event loop
    // meanwhile with `flags`.
    void wait(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

private:
    struct Run;
    void ended();

    std::shared_ptr<Run> m_run;
    std::unique_ptr<QObject> m_context;
    std::function<void()> m_finished;
    std::vector<QEventLoop*> m_waiting;
    bool m_running = false;
};

// Carries progress from a worker thread to the thread that created the
// relay. Only the latest report is kept: a fast transfer never floods the
// event queue, and what arrives is always current.
class ProgressRelay
{
public:
    using Handler = std::function<void(qint64 position, qint64 size)>;

    explicit ProgressRelay(Handler handler);
    ~ProgressRelay();
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    // Callable from any thread.
    void report(qint64 position, qint64 size);
    // Delivers what is still pending at once (on the owning thread).
    void flush();

private:
    void deliver();

    Handler m_handler;
    std::unique_ptr<QObject> m_context;
    // Position and size go together: one file's position never meets the
    // next file's size.
    std::mutex m_mutex;
    qint64 m_position = 0;
    qint64 m_size = 0;
    bool m_posted = false;
    bool m_pending = false;
};
