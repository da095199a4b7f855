/*
 * Keeps a tray icon and a window's hidden or shown state in step. Setters and the one-second timer
 * lead to Changed, which compares the wanted visibility and the tray's presence with m_added and
 * shows or hides the icon. Minimizing arrives through the event filter or a direct call and ends
 * in Hide when a tray exists; Restore undoes it through Show. The owner sets the properties first
 * and then calls Loaded, which applies the start-up rule.
 */
#include "trayicon.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {
// Empty means the platform's answer counts; a value here overrides it for all instances.
std::optional<bool> s_trayAvailable;
}

void TrayIconTesting::setTrayAvailable(std::optional<bool> available)
{
    s_trayAvailable = available;
}

TOrb_trayicon::TOrb_trayicon(QWidget* window, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_tray(new QSystemTrayIcon(this))
    , m_timer(new QTimer(this))
{
    connect(m_tray, &QSystemTrayIcon::activated, this, &TOrb_trayicon::onActivated);
    // The starting value for onTick, which reacts to a difference and not to the state itself.
    m_lastAvailable = TrayAvailable();
    // Asking the desktop whether it has a tray can be a bus round trip, so
    // the check for a tray that appeared or came back runs once a second.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TOrb_trayicon::onTick);
    m_timer->start();
    if (m_window)
        m_window->installEventFilter(this);
}

TOrb_trayicon::~TOrb_trayicon()
{
    m_timer->stop();
    m_tray->hide();
    if (m_window)
        m_window->removeEventFilter(this);
}

QString TOrb_trayicon::Version() const
{
    return QStringLiteral("1.0");
}

bool TOrb_trayicon::TrayAvailable()
{
    return s_trayAvailable.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

bool TOrb_trayicon::IconShown() const
{
    return m_added;
}

void TOrb_trayicon::SetVisible(bool value)
{
    if (value != m_visible) {
        m_visible = value;
        Changed();
    }
}

void TOrb_trayicon::SetIcon(const QIcon& value)
{
    m_icon = value;
    Changed();
}

void TOrb_trayicon::SetHint(const QString& value)
{
    m_hint = value;
    Changed();
}

QString TOrb_trayicon::ShownHint() const
{
    // The cut comes first, so a CR LF pair counts as two of the 127 characters. If the cut falls
    // between them, the lone CR left at the end is turned into a line feed by the second
    // replacement.
    QString shown = m_hint.left(127);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

void TOrb_trayicon::SetPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
    m_tray->setContextMenu(menu);
}

QIcon TOrb_trayicon::shownIcon() const
{
    // The icon set by the owner wins, then the window's, then the application's.
    if (!m_icon.isNull())
        return m_icon;
    if (m_window && !m_window->windowIcon().isNull())
        return m_window->windowIcon();
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    // The tray refuses an empty icon; a plain square keeps the icon reachable.
    QPixmap square(16, 16);
    square.fill(QColor(0, 0, 128));
    return QIcon(square);
}

void TOrb_trayicon::Changed()
{
    // Safe to call repeatedly: icon and hint are refreshed each time, but show runs just while
    // m_added is false. With no tray the wish stays in m_visible, and onTick calls here again when
    // one appears.
    if (m_visible && TrayAvailable()) {
        m_tray->setIcon(shownIcon());
        m_tray->setToolTip(ShownHint());
        if (!m_added) {
            m_tray->show();
            // Taken from the tray object rather than assumed, so an icon that did not become
            // visible is tried again on the next call.
            m_added = m_tray->isVisible();
        }
    } else if (m_added) {
        m_tray->hide();
        m_added = false;
    }
}

void TOrb_trayicon::Minimize()
{
    // A handler of OnMinimize may call back into this method, and showMinimized changes the window
    // state, which the event filter watches. The flag stops both from starting a second round.
    if (m_inMinimize)
        return;
    m_inMinimize = true;
    Q_EMIT OnMinimize();
    if (m_window && !m_window->isMinimized())
        m_window->showMinimized();
    // Without a tray a hidden window could not be brought back.
    if (!m_doNotHide && TrayAvailable())
        Hide();
    m_inMinimize = false;
}

void TOrb_trayicon::Restore()
{
    if (m_inRestore)
        return;
    m_inRestore = true;
    Q_EMIT OnRestore();
    if (m_window) {
        // Clears just the minimized bit, so a window that was maximized before comes back
        // maximized.
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    // Show puts the title back and applies AutoHideIcon; a window that was merely minimized skips
    // both.
    if (m_hidden)
        Show();
    m_inRestore = false;
}

void TOrb_trayicon::Hide()
{
    Q_EMIT OnHide();
    if (m_window)
        m_window->hide();
    if (m_autoShowIcon)
        SetVisible(true);
    // The saved title must be empty, so that a repeated Hide cannot overwrite it.
    if (m_hideTitle && m_window && !m_window->windowTitle().isEmpty() && m_savedTitle.isEmpty()) {
        m_savedTitle = m_window->windowTitle();
        m_window->setWindowTitle(QString());
    }
    m_hidden = true;
}

void TOrb_trayicon::Show()
{
    // The window title is put back only if it is still empty, so a title set while the window was
    // hidden is not overwritten.
    if (!m_savedTitle.isEmpty() && m_window && m_window->windowTitle().isEmpty()) {
        m_window->setWindowTitle(m_savedTitle);
        m_savedTitle.clear();
    }
    Q_EMIT OnShow();
    if (m_window)
        m_window->show();
    if (m_autoHideIcon)
        SetVisible(false);
    m_hidden = false;
}

void TOrb_trayicon::GetMousePos(int& x, int& y) const
{
    const QPoint pos = QCursor::pos();
    x = pos.x();
    y = pos.y();
}

QPoint TOrb_trayicon::GetMousePos() const
{
    return QCursor::pos();
}

void TOrb_trayicon::Loaded()
{
    if (m_minimizeOnStartup && m_window) {
        m_window->showMinimized();
        if (!m_doNotHide && TrayAvailable()) {
            m_window->hide();
            m_hidden = true;
            // Set directly, whatever AutoShowIcon says, because the window is now reachable
            // through the icon alone. The Changed call below then puts the icon up.
            m_visible = true;
        }
    }
    Changed();
}

void TOrb_trayicon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The activated signal carries neither position nor modifiers, so both are read when it
    // arrives and may differ slightly from the moment of the click.
    const QPoint at = QCursor::pos();
    const Qt::KeyboardModifiers shift = QGuiApplication::queryKeyboardModifiers();
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        // One activation stands for a whole click, so press, click and release are emitted in that
        // order.
        Q_EMIT OnMouseDown(Qt::LeftButton, shift, at.x(), at.y());
        Q_EMIT OnClick();
        Q_EMIT OnMouseUp(Qt::LeftButton, shift, at.x(), at.y());
        break;
    case QSystemTrayIcon::DoubleClick: Q_EMIT OnDblClick(); break;
    case QSystemTrayIcon::Context:
        // The tray shows the context menu itself.
        Q_EMIT OnMouseDown(Qt::RightButton, shift, at.x(), at.y());
        Q_EMIT OnMouseUp(Qt::RightButton, shift, at.x(), at.y());
        break;
    case QSystemTrayIcon::MiddleClick:
        Q_EMIT OnMouseDown(Qt::MiddleButton, shift, at.x(), at.y());
        Q_EMIT OnMouseUp(Qt::MiddleButton, shift, at.x(), at.y());
        break;
    case QSystemTrayIcon::Unknown: break;
    }
}

void TOrb_trayicon::onTick()
{
    // A tray that appears (or comes back after the panel restarted) gets the icon again.
    const bool available = TrayAvailable();
    if (available != m_lastAvailable) {
        m_lastAvailable = available;
        // When the tray has gone the icon counts as not added, so that Changed takes its show path
        // once a tray is back.
        m_added = m_added && available;
        Changed();
    }
}

bool TOrb_trayicon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        // Minimizing in any way (title bar, task bar) goes through Minimize;
        // the hiding is deferred until the state change has been handled.
        if (m_window->isMinimized() && !m_inMinimize && !m_hidden)
            QMetaObject::invokeMethod(this, &TOrb_trayicon::Minimize, Qt::QueuedConnection);
    }
    // The event is watched, not consumed: the window still handles its own state change.
    return QObject::eventFilter(watched, event);
}
