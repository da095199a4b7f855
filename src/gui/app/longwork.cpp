#include "longwork.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QWidget>

#include <memory>

namespace {

int g_holds = 0;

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

InputHold::InputHold()
    : m_modalAtStart(QApplication::activeModalWidget())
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
    if (!modal || modal == m_modalAtStart)
        return false;
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == modal || modal->isAncestorOf(widget));
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    if (!isInput(event->type()) || allowed(watched))
        return false;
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

void RunAndWait(const std::function<void()>& work)
{
    if (QThread::currentThread() != qApp->thread()) {
        work();
        return;
    }
    InputHold hold;
    // A thread of its own rather than a pool's: work that waits for an
    // answer may meet further work the answer starts, and a pool as small
    // as the machine would have no thread left for it.
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    if (!thread->isFinished())
        loop.exec();
    thread->wait();
}
