// Where windows open: inside the screen's free area, and a dialog with no
// kept place centred over the main window rather than in a corner.

#include "app/folders.h"
#include "app/vellumcore.h"
#include "app/windowplacement.h"
#include "guitestmain.h"
#include "scriptedprompt.h"

#include <QDialog>
#include <QMainWindow>

namespace {

QDialog* KeepPlacementOn(QDialog* dialog, VellumCore& core, const QString& section, const QSize& size)
{
    dialog->resize(size);
    KeepPlacement(*dialog, core, section);
    return dialog;
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fitOnScreen_data();
    void fitOnScreen();
    void dialogWithoutAPlaceOpensOverItsParent();
    void dialogNeverShownKeepsNoPlace();
    void windowShownAgain_data();
    void windowShownAgain();
};

// The fitted places stop 16 pixels short of the screen's right edge and 40 short of its bottom:
// 1366 - 16 = 1350 and 768 - 40 = 728. A window is moved first and shrunk only if it is still too
// large.
void TestWindowPlacement::fitOnScreen_data()
{
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("fitted");
    const QRect laptop(0, 0, 1366, 768);
    QTest::newRow("fits as it is") << QRect(100, 80, 980, 600) << laptop << QRect(100, 80, 980, 600);
    // The first window of a fresh installation on a 768-pixel screen.
    QTest::newRow("runs off the bottom") << QRect(100, 80, 980, 680) << laptop << QRect(100, 48, 980, 680);
    // At 900 pixels the window cannot fit, so it goes to the top and its height is cut to 728.
    QTest::newRow("taller than the screen") << QRect(100, 80, 980, 900) << laptop << QRect(100, 0, 980, 728);
    QTest::newRow("wider than the screen") << QRect(0, 0, 2000, 600) << laptop << QRect(0, 0, 1350, 600);
    // The size is kept and only the left edge moves: 1350 - 400 = 950.
    QTest::newRow("off the right") << QRect(1200, 100, 400, 300) << laptop << QRect(950, 100, 400, 300);
    // The free area begins at x = 64, so the window starts there and not at 0.
    QTest::newRow("panel on the left") << QRect(0, 0, 400, 300) << QRect(64, 0, 1302, 768) << QRect(64, 0, 400, 300);
    // An empty screen rectangle returns the place untouched, negative coordinates included.
    QTest::newRow("no screen known") << QRect(-5, -5, 400, 300) << QRect() << QRect(-5, -5, 400, 300);
}

void TestWindowPlacement::fitOnScreen()
{
    QFETCH(QRect, place);
    QFETCH(QRect, screen);
    QFETCH(QRect, fitted);
    QCOMPARE(FitOnScreen(place, screen), fitted);
}

void TestWindowPlacement::dialogWithoutAPlaceOpensOverItsParent()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    // Declared after the core, so the window and any dialogs it still owns are destroyed first,
    // even when a check returns early.
    QMainWindow window;
    window.setGeometry(200, 150, 500, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* dialog = new QDialog(&window);
    dialog->resize(200, 100);
    KeepPlacement(*dialog, core, QStringLiteral("somedialog"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Compares the frame centres by their horizontal plus vertical distance; the 40 pixels leave
    // room for the window manager's adjustments.
    QVERIFY2((dialog->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() < 40,
             qPrintable(QStringLiteral("%1,%2").arg(dialog->x()).arg(dialog->y())));
    QCOMPARE(dialog->size(), QSize(200, 100));
    dialog->hide();

    // Once it has a place, it opens there.
    delete dialog;
    auto* again = new QDialog(&window);
    // The place is kept under the name in the core, so a different dialog object with the same
    // name finds it.
    KeepPlacement(*again, core, QStringLiteral("somedialog"));
    again->show();
    QVERIFY(QTest::qWaitForWindowExposed(again));
    QVERIFY((again->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() < 40);
    delete again;
}

// A run that never opened a dialog leaves it no place: in the next run it
// still opens centred over the main window, not at the corner where Qt
// keeps windows that were never shown.
void TestWindowPlacement::dialogNeverShownKeepsNoPlace()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    QMainWindow window;
    window.setGeometry(300, 200, 600, 450);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    delete KeepPlacementOn(new QDialog(&window), core, QStringLiteral("unseen"), QSize(240, 120));
    QVERIFY(core.windows().save());
    QCOMPARE(core.windows().readString(QStringLiteral("unseen"), QStringLiteral("left")), QString());
    QCOMPARE(core.windows().readInteger(QStringLiteral("unseen"), QStringLiteral("width"), -1), 240);

    QDialog* next = KeepPlacementOn(new QDialog(&window), core, QStringLiteral("unseen"), QSize(240, 120));
    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next));
    QVERIFY2((next->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() < 40,
             qPrintable(QStringLiteral("%1,%2").arg(next->x()).arg(next->y())));
    delete next;
    // Once seen, its place is kept.
    QVERIFY(!core.windows().readString(QStringLiteral("unseen"), QStringLiteral("left")).isEmpty());

    // What earlier versions kept for a window never shown counts as no place.
    core.windows().setPlace(QStringLiteral("unseen"), QRect(0, 0, 240, 120));
    QVERIFY(core.windows().save());
    next = KeepPlacementOn(new QDialog(&window), core, QStringLiteral("unseen"), QSize(240, 120));
    next->show();
    QVERIFY(QTest::qWaitForWindowExposed(next));
    QVERIFY((next->frameGeometry().center() - window.frameGeometry().center()).manhattanLength() < 40);
    delete next;
}

// A window shown again is put back where it was hidden, unless it was
// placed anew while hidden.
void TestWindowPlacement::windowShownAgain_data()
{
    QTest::addColumn<QRect>("placedWhileHidden");
    // An invalid rectangle stands for a window that is not moved while hidden.
    QTest::newRow("left alone") << QRect();
    QTest::newRow("moved") << QRect(300, 200, 320, 240);
}

void TestWindowPlacement::windowShownAgain()
{
    QFETCH(QRect, placedWhileHidden);
    // Called before the dialog is first shown, so that its hiding and second showing are covered.
    KeepPlacesWhenShownAgain();
    QDialog dialog;
    dialog.setGeometry(120, 90, 320, 240);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read back after exposure because the window manager may not have used exactly the requested
    // place.
    const QRect shown = dialog.geometry();
    dialog.hide();
    if (placedWhileHidden.isValid())
        dialog.setGeometry(placedWhileHidden);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.geometry(), placedWhileHidden.isValid() ? placedWhileHidden : shown);
}

VELLUM_GUI_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
