#pragma once

// Long work off the user-interface thread: the work runs on a worker thread
// (RunOffThread) while the calling code waits in a local event loop, so the
// window keeps painting and the caller still reads like a plain call.
// Meanwhile the person's input is held off, not queued: clicks, keys,
// shortcuts, wheel turns and close requests addressed to the windows that
// were there when the work began are dropped. Escape asks the work to stop,
// and so do the controls let through (a Cancel button). Windows that open
// during the work (a question asked by the work) take input as usual.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class InputHold : public QObject
{
    Q_OBJECT

public:
    // `cancel` runs when the person presses Escape.
    explicit InputHold(std::function<void()> cancel = {});
    ~InputHold() override;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

    // Whether any hold is in force.
    static bool active();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool allowed(QObject* receiver) const;

    QPointer<QWidget> m_modalAtStart;
    std::function<void()> m_cancel;
};

// Runs `work` on a worker thread and returns when it has ended, with input
// held off meanwhile; Escape runs `cancel`. Called from another thread it
// simply runs `work` there.
void RunAndWait(const std::function<void()>& work, const std::function<void()>& cancel = {});

// `widget` and what it holds take input while long work runs: the way to
// stop it, such as the progress display's Cancel button.
void LetThroughDuringLongWork(QWidget* widget);
