/*
 * Runs TOrb_trayicon against a real main window, with the platform's tray forced present or absent
 * where the outcome depends on it. Each slot builds its tray on the stack over the window that
 * init() has just shown, then drives it by direct calls, by the window itself or by emitting the
 * inner QSystemTrayIcon's activated signal. The checks compare the window's visibility, minimized
 * state and title with the tray's own flags. With a tray, minimizing hides the window; without one
 * it stays an ordinary minimized window, so that the user can still get it back.
 */
#include "components/trayicon.h"
#include "guitestmain.h"

#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

class TestTrayIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    // Runs after each slot, a failed one too, so a forced answer cannot leak into slots that set
    // none, such as clickOrder().
    void cleanup() { TrayIconTesting::setTrayAvailable(std::nullopt); }
    void defaultsAndHint();
    void clickOrder();
    void withoutTrayMinimizeKeepsWindowReachable();
    void withoutTrayHideAndShow();
    void withTrayMinimizeHidesAndRestoreShows();
    void minimizeFromTheWindowItself();
    void doNotHide();
    void minimizeOnStartup();

private:
    QMainWindow* m_window = nullptr;
};

void TestTrayIcon::init()
{
    // Deleting null is harmless, so the first run needs no special case.
    delete m_window;
    m_window = new QMainWindow;
    m_window->setWindowTitle(QStringLiteral("Vellum"));
    m_window->resize(300, 200);
    m_window->show();
    // A failure here makes the test framework skip the slot. When a slot calls init() itself, the
    // check only returns from init().
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestTrayIcon::defaultsAndHint()
{
    TOrb_trayicon tray(m_window);
    QVERIFY(!tray.Visible());
    QCOMPARE(tray.HintDelay(), 500u);
    QVERIFY(tray.AutoShowIcon());
    QVERIFY(tray.AutoHideIcon());
    QVERIFY(!tray.DoNotHide());
    QVERIFY(!tray.HideTitle());
    QVERIFY(!tray.MinimizeOnStartup());
    QVERIFY(!tray.IsHidden());

    // The prefix has 13 characters, so the full hint is 213 long. Hint() keeps all of it, while
    // ShownHint() is cut to 127 and turns the carriage return into a line feed.
    tray.SetHint(QStringLiteral("Vellum\rOpen: ") + QString(200, u'x'));
    QCOMPARE(tray.Hint().size(), 213);
    QCOMPARE(tray.ShownHint().size(), 127);
    QVERIFY(tray.ShownHint().startsWith(QStringLiteral("Vellum\nOpen: xxx")));

    QMenu menu;
    tray.SetPopupMenu(&menu);
    QCOMPARE(tray.PopupMenu(), &menu);
    QCOMPARE(tray.findChild<QSystemTrayIcon*>()->contextMenu(), &menu);
    // Showing the icon where the platform has no tray must not fail.
    tray.SetVisible(true);
    QVERIFY(tray.Visible());
    // Visible() is what was asked for and IconShown() is whether an icon is really up, so only the
    // second depends on the platform.
    QCOMPARE(tray.IconShown(), TOrb_trayicon::TrayAvailable());
}

void TestTrayIcon::clickOrder()
{
    TOrb_trayicon tray(m_window);
    QStringList events;
    connect(&tray, &TOrb_trayicon::OnMouseDown, this,
            [&](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { events << QStringLiteral("down%1").arg(b); });
    connect(&tray, &TOrb_trayicon::OnMouseUp, this,
            [&](Qt::MouseButton b, Qt::KeyboardModifiers, int, int) { events << QStringLiteral("up%1").arg(b); });
    connect(&tray, &TOrb_trayicon::OnClick, this, [&]() { events << QStringLiteral("click"); });
    connect(&tray, &TOrb_trayicon::OnDblClick, this, [&]() { events << QStringLiteral("double"); });
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    // Emitting the signal by hand needs no real tray. Trigger gives a full left click in the order
    // down, click, up; the digit is the Qt button value, 1 for left and 2 for right.
    Q_EMIT icon->activated(QSystemTrayIcon::Trigger);
    QCOMPARE(events, (QStringList{"down1", "click", "up1"}));
    events.clear();
    Q_EMIT icon->activated(QSystemTrayIcon::Context);
    // A context request is a right press and release with no click, so a handler on OnClick does
    // not run when the menu is asked for.
    QCOMPARE(events, (QStringList{"down2", "up2"}));
    events.clear();
    Q_EMIT icon->activated(QSystemTrayIcon::DoubleClick);
    QCOMPARE(events, QStringList{"double"});
}

void TestTrayIcon::withoutTrayMinimizeKeepsWindowReachable()
{
    TrayIconTesting::setTrayAvailable(false);
    TOrb_trayicon tray(m_window);
    QSignalSpy minimized(&tray, &TOrb_trayicon::OnMinimize);
    QSignalSpy hidden(&tray, &TOrb_trayicon::OnHide);
    tray.Minimize();
    QCOMPARE(minimized.count(), 1);
    // OnMinimize still reports the request, but nothing was hidden, so OnHide stays silent. Qt
    // counts a minimized window as visible, which is why both window checks hold together.
    QCOMPARE(hidden.count(), 0);
    QVERIFY(m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QVERIFY(!tray.IsHidden());

    QSignalSpy restored(&tray, &TOrb_trayicon::OnRestore);
    tray.Restore();
    QCOMPARE(restored.count(), 1);
    QVERIFY(!m_window->isMinimized());
    QVERIFY(m_window->isVisible());
}

void TestTrayIcon::withoutTrayHideAndShow()
{
    TrayIconTesting::setTrayAvailable(false);
    TOrb_trayicon tray(m_window);
    tray.SetHideTitle(true);
    tray.SetAutoHideIcon(false);
    tray.Hide();
    QVERIFY(!m_window->isVisible());
    QVERIFY(tray.IsHidden());
    // An explicit Hide() works even without a tray. AutoShowIcon is on by default, so hiding turns
    // Visible() on although no icon can appear.
    QVERIFY(tray.Visible());
    QVERIFY(!tray.IconShown());
    QCOMPARE(m_window->windowTitle(), QString());

    tray.Show();
    QVERIFY(m_window->isVisible());
    QVERIFY(!tray.IsHidden());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Vellum"));
    // The main window keeps its icon after a restore.
    QVERIFY(tray.Visible());

    // With automatic hiding on, bringing the window back also clears Visible(). This also shows
    // that Restore() undoes a Hide(), not just a Minimize().
    tray.SetAutoHideIcon(true);
    tray.Hide();
    tray.Restore();
    QVERIFY(m_window->isVisible());
    QVERIFY(!tray.Visible());
}

void TestTrayIcon::withTrayMinimizeHidesAndRestoreShows()
{
    TrayIconTesting::setTrayAvailable(true);
    TOrb_trayicon tray(m_window);
    tray.SetAutoHideIcon(false);
    tray.SetHideTitle(true);
    tray.Minimize();
    QVERIFY(!m_window->isVisible());
    QVERIFY(tray.IsHidden());
    QVERIFY(tray.Visible());
    QCOMPARE(m_window->windowTitle(), QString());

    // The main window restores on a click on the icon.
    connect(&tray, &TOrb_trayicon::OnClick, &tray, &TOrb_trayicon::Restore);
    Q_EMIT tray.findChild<QSystemTrayIcon*>()->activated(QSystemTrayIcon::Trigger);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());
    QVERIFY(!tray.IsHidden());
    QVERIFY(tray.Visible());
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Vellum"));
}

void TestTrayIcon::minimizeFromTheWindowItself()
{
    TrayIconTesting::setTrayAvailable(true);
    TOrb_trayicon tray(m_window);
    QSignalSpy minimized(&tray, &TOrb_trayicon::OnMinimize);
    m_window->showMinimized();
    // Here the tray has to notice the window's own state change, which arrives through the event
    // loop, so the checks wait instead of reading at once.
    QTRY_COMPARE(minimized.count(), 1);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(tray.IsHidden());
}

void TestTrayIcon::doNotHide()
{
    TrayIconTesting::setTrayAvailable(true);
    TOrb_trayicon tray(m_window);
    tray.SetDoNotHide(true);
    // DoNotHide wins over an available tray: the window is minimized the ordinary way and the icon
    // is not turned on.
    tray.Minimize();
    QVERIFY(m_window->isMinimized());
    QVERIFY(m_window->isVisible());
    QVERIFY(!tray.Visible());
    QVERIFY(!tray.IsHidden());
}

void TestTrayIcon::minimizeOnStartup()
{
    TrayIconTesting::setTrayAvailable(true);
    TOrb_trayicon tray(m_window);
    tray.SetMinimizeOnStartup(true);
    // The startup option is applied by Loaded(), so it has to be set before that call.
    tray.Loaded();
    QVERIFY(!m_window->isVisible());
    QVERIFY(tray.IsHidden());
    QVERIFY(tray.Visible());

    // Replaces the window while the first tray still exists, so this slot also relies on a tray
    // outliving its window.
    init();
    TrayIconTesting::setTrayAvailable(false);
    TOrb_trayicon noTray(m_window);
    noTray.SetMinimizeOnStartup(true);
    noTray.Loaded();
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMinimized());
    QVERIFY(!noTray.IsHidden());
}

VELLUM_GUI_TEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
