/*
 * Keeps the windows painting but deaf to input while work runs on another thread. RunAndWait()
 * creates an InputHold, an event filter on the whole application, and then waits for the work; the
 * filter drops input unless allowed() or letThrough() accepts the receiver.
 */
#include "longwork.h"

#include "common/offthread.h"

#include <QApplication>
#include <QKeyEvent>
#include <QThread>
#include <QVariant>
#include <QWidget>

namespace {

// A count, not a flag: with nested holds, active() stays true until the last one ends.
int g_holds = 0;
const char* const kLetThrough = "vellumLetThroughDuringLongWork";

// The nearest marked widget at or above the receiver decides; when it is disabled, input is held
// as elsewhere.
bool letThrough(QObject* receiver)
{
    for (auto* widget = qobject_cast<QWidget*>(receiver); widget; widget = widget->parentWidget()) {
        if (widget->property(kLetThrough).toBool())
            return widget->isEnabled();
    }
    return false;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close: return true;
    default: return false;
    }
}

} // namespace

InputHold::InputHold(std::function<void()> cancel)
    : m_modalAtStart(QApplication::activeModalWidget())
    , m_cancel(std::move(cancel))
{
    ++g_holds;
    qApp->installEventFilter(this);
}

InputHold::~InputHold()
{
    qApp->removeEventFilter(this);
    --g_holds;
}

bool InputHold::active()
{
    return g_holds > 0;
}

bool InputHold::allowed(QObject* receiver) const
{
    // A modal window that opened after the work began is the work asking
    // something: it takes input as usual.
    QWidget* modal = QApplication::activeModalWidget();
    // A dialog that was already open when the work began is held like any other window.
    if (!modal || modal == m_modalAtStart)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == modal || modal->isAncestorOf(widget));
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!isInput(event->type()) || allowed(watched) || letThrough(watched))
        return false;
    // Tested on widgets only: the platform window gets the key first, and acting there would
    // cancel the work even when Escape was meant for a question's dialog. A key held down repeats,
    // so m_cancel must bear being called more than once.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && m_cancel) {
        m_cancel();
        return true;
    }
    // Only widgets and the shortcuts of actions are held; the platform's
    // windows pass the events on to their widgets, which are.
    if (!watched->isWidgetType() && event->type() != QEvent::Shortcut)
        return false;
    if (event->type() == QEvent::Close || event->type() == QEvent::ShortcutOverride) {
        // Accepting the override keeps the key from becoming a shortcut;
        // an ignored close keeps the window open.
        event->type() == QEvent::Close ? event->ignore() : event->accept();
        return true;
    }
    return true;
}

void RunAndWait(const std::function<void()>& work, const std::function<void()>& cancel)
{
    // The event filter and the modal window belong to the user-interface thread, so other threads
    // must not create a hold.
    if (QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    // Lives until the function is left, so input is released even if RunOffThread() throws.
    InputHold hold(cancel);
    RunOffThread(work);
}

void LetThroughDuringLongWork(QWidget* widget)
{
    widget->setProperty(kLetThrough, true);
}
