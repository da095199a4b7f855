/*
 * Paints the custom widgets into images and compares chosen pixels with fixed colours or with
 * GradientStep, next to checks of the values behind the picture. Enter and leave events are sent
 * by hand, so the hover state does not depend on where the real pointer is. Flat colours are
 * mostly compared exactly, while blended ones go through a tolerance. The sample points are worked
 * out for the size each test gives its widget, so a size and its points have to change together.
 */
#include "components/checkbox.h"
#include "components/gradientbutton.h"
#include "components/gradientpaint.h"
#include "components/gradientpanel.h"
#include "components/label.h"
#include "components/pagecontrol.h"
#include "components/progressbar.h"
#include "components/statusbar.h"
#include "guitestmain.h"

#include <QLocale>
#include <QMainWindow>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each channel is judged on its own and the limit is inclusive: with 24, a red of 24 passes for 0
// and 25 does not. Alpha is ignored.
bool near(const QColor& actual, const QColor& expected, int tolerance = 24)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The arguments occur twice in the expansion, once for the test and once for the message, so they
// must be free of side effects. On failure the macro returns from the enclosing function, which
// therefore has to return void.
#define VERIFY_NEAR(actual, expected)                                                                                  \
    QVERIFY2(near(actual, expected), qPrintable(describe(actual) + QStringLiteral(" vs ") + describe(expected)))

// Renders the widget afresh at each call, whatever covers it on the screen. The tests index the
// image with widget coordinates, which holds only at a device pixel ratio of 1.
QImage grabbed(QWidget& widget)
{
    return widget.grab().toImage();
}

// sendEvent delivers before it returns, so the hover state can be checked on the next line without
// running the event loop.
void sendEnter(QWidget& widget)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), widget.mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(&widget, &enter);
}

void sendLeave(QWidget& widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &leave);
}

} // namespace

class TestPaintedWidgets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void gradientSteps();
    void buttonStates();
    void buttonLedAndFlip();
    void buttonForgetsItsHoverWhenHidden();
    void gradientPanel();
    void progressBar_data();
    void progressBar();
    void progressBarPainting();
    void progressBarText();
    void pageControlHighlights();
    void checkBox();
    void statusBarAutoHide();
    void labelMouseColour();
};

void TestPaintedWidgets::gradientSteps()
{
    const QColor a(0, 128, 0);
    const QColor b(255, 255, 255);
    QCOMPARE(GradientStep(a, b, 0, 10), a);
    // Halfway, red is 127.5 and green 128 + 63.5 = 191.5; both are rounded up.
    QCOMPARE(GradientStep(a, b, 5, 10), QColor(128, 192, 128));
    QCOMPARE(GradientStep(a, b, 10, 10), b);
    // With no steps there is nothing to divide by, and the first colour is returned.
    QCOMPARE(GradientStep(a, b, 3, 0), a);

    QImage image(20, 10, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintGradient(painter, image.rect(), Qt::black, Qt::white, gsHorCenter);
    // The painter has to finish before the pixels are read, so that all drawing has reached the
    // image.
    painter.end();
    // Both side edges start from the first colour and meet in the middle.
    QCOMPARE(image.pixelColor(0, 5), QColor(Qt::black));
    QCOMPARE(image.pixelColor(19, 5), QColor(Qt::black));
    // Each half is ten columns wide, so even steps bring column 9 to about nine tenths of white,
    // or 230. An even width has two middle columns, which must be equal.
    QVERIFY(image.pixelColor(9, 5).red() > 200);
    QCOMPARE(image.pixelColor(9, 5), image.pixelColor(10, 5));
}

void TestPaintedWidgets::buttonStates()
{
    TOrb_grbutton button(QStringLiteral("OK"));
    button.resize(80, 22);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // The offscreen pointer may start over the new window.
    sendLeave(button);
    // Row 2 is inside the border and already 2/22 of the way to white. A channel starting at 0 is
    // then at 23, just within the default tolerance of 24; a lower row would no longer pass as the
    // plain state colour.
    const QPoint top(40, 2);
    const QPoint bottom(40, 19);
    const QColor face = button.Color();

    // A vertical gradient over the 22 rows from the state colour to white.
    auto fade = [](const QColor& state, int y) { return GradientStep(state, Qt::white, y, 22); };
    QImage image = grabbed(button);
    VERIFY_NEAR(image.pixelColor(top), face);
    VERIFY_NEAR(image.pixelColor(bottom), fade(face, bottom.y()));
    // The rounded grey border: a corner pixel is not the face.
    VERIFY_NEAR(image.pixelColor(40, 0), QColor(128, 128, 128));

    sendEnter(button);
    image = grabbed(button);
    VERIFY_NEAR(image.pixelColor(top), QColor(0, 128, 0));
    // At row 19 the green has faded to about (220,238,220), which a flat fill would miss by far.
    VERIFY_NEAR(image.pixelColor(bottom), fade(QColor(0, 128, 0), bottom.y()));

    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(40, 11));
    image = grabbed(button);
    VERIFY_NEAR(image.pixelColor(top), QColor(255, 128, 0));
    VERIFY_NEAR(image.pixelColor(bottom), fade(QColor(255, 128, 0), bottom.y()));
    // A button emits clicked on release, so a spy created after the press still catches it.
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 11));
    QCOMPARE(clicked.count(), 1);
    // The pointer is still over the button after the release, so it goes back to the hover colour
    // and not to the face.
    VERIFY_NEAR(grabbed(button).pixelColor(top), QColor(0, 128, 0));

    sendLeave(button);
    VERIFY_NEAR(grabbed(button).pixelColor(top), face);

    button.setEnabled(false);
    VERIFY_NEAR(grabbed(button).pixelColor(top), QColor(128, 128, 128));
}

// A reused dialog closes under the pointer and gets no leave event: its
// button must not show the hover face at the next showing.
void TestPaintedWidgets::buttonForgetsItsHoverWhenHidden()
{
    TOrb_grbutton button(QStringLiteral("Create"));
    button.resize(80, 22);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    sendEnter(button);
    // Makes sure the hover state was really set; otherwise the check after the second showing
    // would prove nothing.
    QVERIFY(button.MouseIsOver());
    button.hide();
    // No leave event is sent here, as it would clear the very state that hiding has to clear.
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QVERIFY(!button.MouseIsOver());
    VERIFY_NEAR(grabbed(button).pixelColor(40, 2), button.Color());
}

void TestPaintedWidgets::buttonLedAndFlip()
{
    TOrb_grbutton button(QStringLiteral("LED"));
    button.SetLedExists(true);
    button.SetLedStyle(lsSquare);
    button.SetLedHeight(8);
    button.SetLedChangeOnClick(true);
    button.resize(80, 22);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // This comes to x = 9 on the middle row of a button 22 high.
    const QPoint led(4 + 1 + 4, 11);
    VERIFY_NEAR(grabbed(button).pixelColor(led), button.LedColorOff());
    // The click lands far from the LED: the whole button switches it.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(40, 11));
    QVERIFY(button.LedState());
    VERIFY_NEAR(grabbed(button).pixelColor(led), button.LedColorOn());

    button.SetLedExists(false);
    button.SetGradinetFlip(true);
    // Ends any hover left by the click, so that the face colour is the one to expect.
    sendLeave(button);
    const QImage image = grabbed(button);
    // The flip swaps the ends: white near the top and the face near the bottom, at the same two
    // rows as in the unflipped test.
    VERIFY_NEAR(image.pixelColor(40, 2), QColor(Qt::white));
    VERIFY_NEAR(image.pixelColor(40, 19), button.Color());
}

void TestPaintedWidgets::gradientPanel()
{
    TOrb_gradient panel;
    QCOMPARE(panel.size(), QSize(125, 125));
    QCOMPARE(panel.ColorEnd(), QColor(Qt::red));
    QCOMPARE(panel.GradientStyle(), gsHorCenter);
    panel.SetColorStart(QColor(10, 20, 30));
    // Equal start and end colours must give a flat fill, so rounding cannot blur the comparison
    // and corners and centre can be checked exactly.
    panel.SetColorEnd(QColor(10, 20, 30));
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QImage image = grabbed(panel);
    for (const QPoint p : {QPoint(0, 0), QPoint(62, 62), QPoint(124, 124)})
        QCOMPARE(image.pixelColor(p), QColor(10, 20, 30));

    // The splash window: grey at the top fading to white at the bottom.
    panel.SetColorStart(QColor(128, 128, 128));
    panel.SetColorEnd(Qt::white);
    panel.SetGradientStyle(gsVertical);
    image = grabbed(panel);
    QCOMPARE(image.pixelColor(60, 0), QColor(128, 128, 128));
    // The last row is 124 of 125 steps along, one short of white, hence the small tolerance.
    QVERIFY(near(image.pixelColor(60, 124), QColor(Qt::white), 3));
    // Row 60 should be near 128 + 127 * 60 / 125 = 189.
    QVERIFY(image.pixelColor(60, 60).red() > 180 && image.pixelColor(60, 60).red() < 200);
}

void TestPaintedWidgets::progressBar_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("steps");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("shownPosition");
    QTest::addColumn<double>("fraction");

    // The stored position is limited to the range, while steps affect only the filled fraction.
    QTest::newRow("beyond max shows full") << 0.0 << 100.0 << 0 << 150.0 << 100.0 << 1.0;
    QTest::newRow("below min") << 0.0 << 100.0 << 0 << -5.0 << 0.0 << 0.0;
    // Four steps are blocks of 25. A position of 30 is 1.2 blocks and rounds to one; 40 is 1.6 and
    // rounds to two. The position itself stays as set.
    QTest::newRow("four steps") << 0.0 << 100.0 << 4 << 30.0 << 30.0 << 0.25;
    QTest::newRow("steps round up") << 0.0 << 100.0 << 4 << 40.0 << 40.0 << 0.5;
    // An empty range has no width to divide by and counts as not filled at all.
    QTest::newRow("min equals max") << 50.0 << 50.0 << 0 << 50.0 << 50.0 << 0.0;
    QTest::newRow("range not starting at 0") << 10.0 << 20.0 << 0 << 15.0 << 15.0 << 0.5;
    // A negative number of steps is stored as 0, which means a continuous bar.
    QTest::newRow("negative steps") << 0.0 << 100.0 << -3 << 33.0 << 33.0 << 0.33;
}

void TestPaintedWidgets::progressBar()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, steps);
    QFETCH(double, position);
    QFETCH(double, shownPosition);
    QFETCH(double, fraction);

    TOrb_progressbar bar;
    bar.SetMin(min);
    bar.SetMax(max);
    bar.SetSteps(steps);
    // The position comes last so that it meets the finished range and step count.
    bar.SetPosition(position);
    QCOMPARE(bar.Steps(), std::max(0, steps));
    QCOMPARE(bar.Position(), shownPosition);
    // QCOMPARE allows doubles a tiny relative error, enough for 33 / 100, but against 0.0 it needs
    // an exact zero.
    QCOMPARE(bar.FilledFraction(), fraction);
}

void TestPaintedWidgets::progressBarPainting()
{
    TOrb_progressbar bar;
    bar.resize(200, 22);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const int y = 6;
    const QColor grey(128, 128, 128);

    bar.SetPosition(150);
    QImage image = grabbed(bar);
    VERIFY_NEAR(image.pixelColor(2, y), QColor(0, 255, 0));
    VERIFY_NEAR(image.pixelColor(197, y), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(0, y), grey);

    bar.SetSteps(4);
    bar.SetPosition(30);
    image = grabbed(bar);
    // The gradient spans the whole bar, not just its filled part: column 40 of 200 gives about
    // (51,204,0). One block of four is filled, which ends at column 50, so 60 is black.
    VERIFY_NEAR(image.pixelColor(40, y), GradientStep(QColor(0, 255, 0), QColor(255, 0, 0), 40, 200));
    QCOMPARE(image.pixelColor(60, y), QColor(Qt::black));
    QCOMPARE(image.pixelColor(120, y), QColor(Qt::black));
    // Three dividers split the bar into four blocks.
    for (const int x : {50, 100, 150})
        QCOMPARE(image.pixelColor(x, y), grey);
    // Counting grey pixels between the side borders also proves that each divider is one pixel
    // wide.
    int dividers = 0;
    for (int x = 2; x < 198; ++x)
        dividers += image.pixelColor(x, y) == grey;
    QCOMPARE(dividers, 3);

    // With an empty range nothing is filled, whatever the position was before.
    bar.SetMax(bar.Min());
    image = grabbed(bar);
    for (const int x : {2, 60, 197})
        QCOMPARE(image.pixelColor(x, y), QColor(Qt::black));

    // Vertical: filled from the bottom, red at the top of the full bar.
    TOrb_progressbar vertical;
    vertical.resize(22, 100);
    vertical.SetVertical(true);
    vertical.SetPosition(50);
    vertical.show();
    QVERIFY(QTest::qWaitForWindowExposed(&vertical));
    image = grabbed(vertical);
    // Half of 100 rows is filled, so row 20 lies in the empty upper part and row 97 close to the
    // green start.
    QCOMPARE(image.pixelColor(6, 20), QColor(Qt::black));
    VERIFY_NEAR(image.pixelColor(6, 97), QColor(0, 255, 0));
}

void TestPaintedWidgets::progressBarText()
{
    // The German locale writes a decimal comma, which shows that the number follows the default
    // locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TOrb_progressbar bar;
    bar.SetCaption(QStringLiteral("Adding files"));
    bar.SetPosition(30);
    QCOMPARE(bar.ShownText(), QStringLiteral("Adding files"));
    bar.SetValueAsText(true);
    QCOMPARE(bar.ShownText(), QStringLiteral("30,00%"));
    bar.SetAddToText(QStringLiteral(" files"));
    bar.SetPosition(2.5);
    // The added text takes the place of the percent sign; it does not follow it.
    QCOMPARE(bar.ShownText(), QStringLiteral("2,50 files"));
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
}

void TestPaintedWidgets::pageControlHighlights()
{
    TOrb_PageControl pages;
    // addTab hands each page to the control, which deletes it.
    for (const char* caption : {"Revisions", "Releases", "Notes", "Todo"})
        pages.addTab(new QWidget, QString::fromLatin1(caption));
    pages.resize(500, 300);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    QTabBar* bar = pages.tabBar();
    auto fillOf = [&](int index) {
        const QImage image = grabbed(*bar);
        // Three pixels in from the corner of the tab. Each call takes a new picture, so it
        // reflects the changes made just before.
        return image.pixelColor(bar->tabRect(index).topLeft() + QPoint(3, 3));
    };

    pages.HighlightTab(2, true);
    // The highlighted tabs form a bit mask: tab 2 is 1 << 2 = 4. Below, tab 3 is added before tab
    // 2 is removed, so the mask goes from 4 to 12 and then to 8.
    QCOMPARE(pages.Highlighted(), 4);
    QCOMPARE(fillOf(0), QColor(Qt::black));
    QCOMPARE(fillOf(2), QColor(240, 240, 240));
    QCOMPARE(fillOf(1), pages.palette().color(QPalette::Button));
    TOrb_font font;
    QColor colour;
    // TabLook returns its results through the two reference arguments.
    pages.TabLook(2, font, colour);
    QVERIFY(font.font.bold());
    pages.TabLook(0, font, colour);
    QCOMPARE(font.color, QColor(Qt::white));

    // The active tab is drawn as active even when highlighted.
    pages.setCurrentIndex(2);
    QCOMPARE(fillOf(2), QColor(Qt::black));
    QCOMPARE(fillOf(0), pages.palette().color(QPalette::Button));

    pages.HighlightTab(3, true);
    pages.HighlightTab(2, false);
    QCOMPARE(pages.Highlighted(), 8);
    pages.HighlightReset();
    QCOMPARE(pages.Highlighted(), 0);

    // The handler changes the fill through a reference, which works because a direct connection
    // runs it inside the emit, before the tab is painted.
    connect(&pages, &TOrb_PageControl::OnDrawTab, this, [](int index, TOrb_font&, QColor& fill) {
        if (index == 1)
            fill = QColor(0, 0, 255);
    });
    QCOMPARE(fillOf(1), QColor(0, 0, 255));
}

void TestPaintedWidgets::checkBox()
{
    TOrb_checkbox box(QStringLiteral("Include Sub Folders"));
    QCOMPARE(box.size(), QSize(95, 18));
    QCOMPARE(box.Style(), TOrb_checkbox::LSCheck);
    QCOMPARE(box.CheckHeight(), 10);
    box.resize(160, 18);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy clicked(&box, &TOrb_checkbox::OnClick);
    // Looks for one pixel of about this colour anywhere in the mark, so the test does not depend
    // on the exact shape of the tick or cross.
    auto markHas = [&](const QColor& colour) {
        const QImage image = grabbed(box);
        const QRect mark = box.MarkRect();
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                if (near(image.pixelColor(x, y), colour, 40))
                    return true;
        return false;
    };
    QVERIFY(!box.Checked());
    QVERIFY(markHas(QColor(255, 0, 0)));
    QVERIFY(!markHas(QColor(0, 128, 0)));
    // This click falls on the caption and the later one near the left edge; both must toggle the
    // box. The signal carries the new state.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(80, 9));
    QVERIFY(box.Checked());
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.last().at(0).toBool(), true);
    QVERIFY(markHas(QColor(0, 128, 0)));
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(4, 9));
    QVERIFY(!box.Checked());
    QCOMPARE(clicked.last().at(0).toBool(), false);
}

void TestPaintedWidgets::statusBarAutoHide()
{
    QMainWindow window;
    auto* status = new TOrb_statusbar;
    // The window takes ownership of the bar, so it is not deleted here.
    window.setStatusBar(status);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(status->isVisible());
    // Without auto-hide, Loaded leaves the bar visible; with it, the same call hides it.
    status->Loaded();
    QVERIFY(status->isVisible());

    status->SetAutoHide(true);
    status->Loaded();
    QVERIFY(status->isHidden());
    // A hidden widget keeps its geometry, so the bar's place on the screen can still be worked
    // out, through its parent.
    const QRect area(status->parentWidget()->mapToGlobal(status->geometry().topLeft()), status->size());
    // Showing and staying shown have different rules. While hidden, the top edge of the area is
    // not enough and the pointer must reach the bottom. Once shown, the bar stays for a pointer
    // near the top and goes only when the pointer has left upwards.
    status->CheckPointer(QPoint(area.center().x(), area.top()));
    QVERIFY(status->isHidden());
    status->CheckPointer(QPoint(area.center().x(), area.bottom()));
    QVERIFY(status->isVisible());
    status->CheckPointer(QPoint(area.center().x(), area.top() + 1));
    QVERIFY(status->isVisible());
    status->CheckPointer(QPoint(area.center().x(), area.top() - 20));
    QVERIFY(status->isHidden());
}

void TestPaintedWidgets::labelMouseColour()
{
    TOrb_label label(QStringLiteral("A project description"));
    QPalette pal = label.palette();
    // A colour of its own, so the check after leaving shows a return to the palette and not to
    // plain black.
    pal.setColor(QPalette::WindowText, QColor(0, 0, 128));
    label.setPalette(pal);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    sendEnter(label);
    QCOMPARE(label.TextColor(), QColor(0, 0, 255));
    sendLeave(label);
    QCOMPARE(label.TextColor(), QColor(0, 0, 128));
    label.SetShadow(true);
    label.SetAngle(15);
    // Only proves that a turned label with a shadow can be painted at all; its look is not
    // compared.
    QVERIFY(!grabbed(label).isNull());
}

VELLUM_GUI_TEST_MAIN(TestPaintedWidgets)
#include "tst_paintedwidgets.moc"
