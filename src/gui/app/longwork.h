#pragma once

// Long work off the user-interface thread: the work runs on a thread of its
// own while the calling code waits in a local event loop, so the window keeps
// painting and the caller still reads like a plain call. Meanwhile the
// person's input is held off, not queued: clicks, keys, shortcuts, wheel
// turns and close requests addressed to the windows that were there when
// the work began are dropped. Windows that open during the work (a
// question asked by the work) take input as usual.

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class InputHold : public QObject
{
    Q_OBJECT

public:
    InputHold();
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
};

// Runs `work` on a thread of its own and returns when it has ended, with input
// held off meanwhile. Called from another thread it simply runs `work` there.
void RunAndWait(const std::function<void()>& work);
