#pragma once

// The program's icon in the notification area: mouse actions on it become
// events, minimizing the window hides it into the tray and restoring brings
// it back. Where the desktop has no notification area, minimizing leaves
// the window minimized on the task bar instead of hiding it, so it can
// always be reached; Hide and Show still hide and show the window.

#include <QIcon>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <optional>

class QTimer;
class QWidget;

class TOrb_trayicon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(uint HintDelay READ HintDelay WRITE SetHintDelay)
    Q_PROPERTY(bool AutoShowIcon READ AutoShowIcon WRITE SetAutoShowIcon)
    Q_PROPERTY(bool AutoHideIcon READ AutoHideIcon WRITE SetAutoHideIcon)
    Q_PROPERTY(bool DoNotHide READ DoNotHide WRITE SetDoNotHide)
    Q_PROPERTY(bool HideTitle READ HideTitle WRITE SetHideTitle)
    Q_PROPERTY(bool MinimizeOnStartup READ MinimizeOnStartup WRITE SetMinimizeOnStartup)
    Q_PROPERTY(QString Version READ Version STORED false CONSTANT)

public:
    // `window` is the window minimized into and restored from the tray; it
    // does not own the component.
    explicit TOrb_trayicon(QWidget* window, QObject* parent = nullptr);
    ~TOrb_trayicon() override;

    bool Visible() const { return m_visible; }
    void SetVisible(bool value);
    QIcon Icon() const { return m_icon; }
    void SetIcon(const QIcon& value);
    QString Hint() const { return m_hint; }
    void SetHint(const QString& value);
    // The text the tray shows: at most 127 characters, CR as a line break.
    QString ShownHint() const;
    uint HintDelay() const { return m_hintDelay; }
    void SetHintDelay(uint value) { m_hintDelay = value; }
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu);
    bool AutoShowIcon() const { return m_autoShowIcon; }
    void SetAutoShowIcon(bool value) { m_autoShowIcon = value; }
    bool AutoHideIcon() const { return m_autoHideIcon; }
    void SetAutoHideIcon(bool value) { m_autoHideIcon = value; }
    bool DoNotHide() const { return m_doNotHide; }
    void SetDoNotHide(bool value) { m_doNotHide = value; }
    bool HideTitle() const { return m_hideTitle; }
    void SetHideTitle(bool value) { m_hideTitle = value; }
    bool MinimizeOnStartup() const { return m_minimizeOnStartup; }
    void SetMinimizeOnStartup(bool value) { m_minimizeOnStartup = value; }
    QString Version() const;

    // Whether the icon is in the tray right now.
    bool IconShown() const;
    static bool TrayAvailable();

    void Changed();
    void Minimize();
    void Restore();
    void Hide();
    void Show();
    bool IsHidden() const { return m_hidden; }
    void GetMousePos(int& x, int& y) const;
    QPoint GetMousePos() const;
    // Runs the start-up rule (MinimizeOnStartup); the owner calls it once.
    void Loaded();

Q_SIGNALS:
    void OnClick();
    void OnDblClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMinimize();
    void OnRestore();
    void OnShow();
    void OnHide();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void onTick();
    QIcon shownIcon() const;

    QPointer<QWidget> m_window;
    QSystemTrayIcon* m_tray;
    QTimer* m_timer;
    bool m_visible = false;
    QIcon m_icon;
    QString m_hint;
    uint m_hintDelay = 500;
    QPointer<QMenu> m_popupMenu;
    bool m_autoShowIcon = true;
    bool m_autoHideIcon = true;
    bool m_doNotHide = false;
    bool m_hideTitle = false;
    bool m_minimizeOnStartup = false;
    bool m_hidden = false;
    bool m_added = false;
    bool m_lastAvailable = false;
    bool m_inMinimize = false;
    bool m_inRestore = false;
    QString m_savedTitle;
};

namespace TrayIconTesting {
// Pretends the desktop has (true) or lacks (false) a notification area;
// std::nullopt asks the platform again.
void setTrayAvailable(std::optional<bool> available);
} // namespace TrayIconTesting
