#include "trayicon.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {
std::optional<bool> s_trayAvailable;
}

void TrayIconTesting::setTrayAvailable(std::optional<bool> available)
{
    s_trayAvailable = available;
}

TOrb_trayicon::TOrb_trayicon(QWidget* window, QObject* parent)
    : QObject(parent)
    , fWindow(window)
    , fTray(new QSystemTrayIcon(this))
    , fTimer(new QTimer(this))
{
    connect(fTray, &QSystemTrayIcon::activated, this, &TOrb_trayicon::onActivated);
    fLastAvailable = TrayAvailable();
    // Asking the desktop whether it has a tray can be a bus round trip, so
    // the check for a tray that appeared or came back runs once a second.
    fTimer->setInterval(1000);
    connect(fTimer, &QTimer::timeout, this, &TOrb_trayicon::onTick);
    fTimer->start();
    if (fWindow)
        fWindow->installEventFilter(this);
}

TOrb_trayicon::~TOrb_trayicon()
{
    fTimer->stop();
    fTray->hide();
    if (fWindow)
        fWindow->removeEventFilter(this);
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
    return fAdded;
}

void TOrb_trayicon::SetVisible(bool value)
{
    if (value != fVisible) {
        fVisible = value;
        Changed();
    }
}

void TOrb_trayicon::SetIcon(const QIcon& value)
{
    fIcon = value;
    Changed();
}

void TOrb_trayicon::SetHint(const QString& value)
{
    fHint = value;
    Changed();
}

QString TOrb_trayicon::ShownHint() const
{
    QString shown = fHint.left(127);
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    return shown;
}

void TOrb_trayicon::SetPopupMenu(QMenu* menu)
{
    fPopupMenu = menu;
    fTray->setContextMenu(menu);
}

QIcon TOrb_trayicon::shownIcon() const
{
    if (!fIcon.isNull())
        return fIcon;
    if (fWindow && !fWindow->windowIcon().isNull())
        return fWindow->windowIcon();
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    // The tray refuses an empty icon; a plain square keeps the icon reachable.
    QPixmap square(16, 16);
    square.fill(QColor(0, 0, 128));
    return QIcon(square);
}

void TOrb_trayicon::Changed()
{
    if (fVisible && TrayAvailable()) {
        fTray->setIcon(shownIcon());
        fTray->setToolTip(ShownHint());
        if (!fAdded) {
            fTray->show();
            fAdded = fTray->isVisible();
        }
    } else if (fAdded) {
        fTray->hide();
        fAdded = false;
    }
}

void TOrb_trayicon::Minimize()
{
    if (fInMinimize)
        return;
    fInMinimize = true;
    Q_EMIT OnMinimize();
    if (fWindow && !fWindow->isMinimized())
        fWindow->showMinimized();
    // Without a tray a hidden window could not be brought back.
    if (!fDoNotHide && TrayAvailable())
        Hide();
    fInMinimize = false;
}

void TOrb_trayicon::Restore()
{
    if (fInRestore)
        return;
    fInRestore = true;
    Q_EMIT OnRestore();
    if (fWindow) {
        fWindow->setWindowState(fWindow->windowState() & ~Qt::WindowMinimized);
        fWindow->show();
        fWindow->raise();
        fWindow->activateWindow();
    }
    if (fHidden)
        Show();
    fInRestore = false;
}

void TOrb_trayicon::Hide()
{
    Q_EMIT OnHide();
    if (fWindow)
        fWindow->hide();
    if (fAutoShowIcon)
        SetVisible(true);
    if (fHideTitle && fWindow && !fWindow->windowTitle().isEmpty() && fSavedTitle.isEmpty()) {
        fSavedTitle = fWindow->windowTitle();
        fWindow->setWindowTitle(QString());
    }
    fHidden = true;
}

void TOrb_trayicon::Show()
{
    if (!fSavedTitle.isEmpty() && fWindow && fWindow->windowTitle().isEmpty()) {
        fWindow->setWindowTitle(fSavedTitle);
        fSavedTitle.clear();
    }
    Q_EMIT OnShow();
    if (fWindow)
        fWindow->show();
    if (fAutoHideIcon)
        SetVisible(false);
    fHidden = false;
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
    if (fMinimizeOnStartup && fWindow) {
        fWindow->showMinimized();
        if (!fDoNotHide && TrayAvailable()) {
            fWindow->hide();
            fHidden = true;
            fVisible = true;
        }
    }
    Changed();
}

void TOrb_trayicon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    const QPoint at = QCursor::pos();
    const Qt::KeyboardModifiers shift = QGuiApplication::queryKeyboardModifiers();
    switch (reason) {
    case QSystemTrayIcon::Trigger:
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
    if (available != fLastAvailable) {
        fLastAvailable = available;
        fAdded = fAdded && available;
        Changed();
    }
}

bool TOrb_trayicon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fWindow && event->type() == QEvent::WindowStateChange) {
        // Minimizing in any way (title bar, task bar) goes through Minimize;
        // the hiding is deferred until the state change has been handled.
        if (fWindow->isMinimized() && !fInMinimize && !fHidden)
            QMetaObject::invokeMethod(this, &TOrb_trayicon::Minimize, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}
