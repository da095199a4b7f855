/*
 * Lays out a picture and two lines of text on a gradient panel of fixed size; ShowCentered then
 * places the finished panel and paints it.
 */
#include "splashwindow.h"

#include "app/shellresources.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TSplashWindow::TSplashWindow(QWidget* parent)
    : TOrb_gradient(parent)
{
    // The picture below comes from these resources, so they are registered first.
    InitShellResources();
    setObjectName(QStringLiteral("TSplashWindow"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    SetColorStart(QColor(128, 128, 128));
    SetColorEnd(Qt::white);
    SetGradientStyle(gsVertical);
    setFixedSize(380, 190);

    auto* picture = new QLabel(this);
    picture->setPixmap(QPixmap(QStringLiteral(":/pictures/vellum.png")));
    picture->setAlignment(Qt::AlignCenter);
    auto* name = new QLabel(QStringLiteral("Vellum"), this);
    QFont big = name->font();
    big.setPointSize(30);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    // The transparent background lets the gradient show through.
    name->setStyleSheet(QStringLiteral("color: #1d3f73; background: transparent;"));
    auto* line = new QLabel(QStringLiteral("Revision Management"), this);
    QFont small = line->font();
    small.setPointSize(12);
    line->setFont(small);
    line->setAlignment(Qt::AlignCenter);
    line->setStyleSheet(QStringLiteral("color: #303030; background: transparent;"));

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(picture);
    layout->addWidget(name);
    layout->addWidget(line);
    layout->addStretch();
}

void TSplashWindow::ShowCentered()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centre minus centre gives the top left corner: on an area of 1920 by 1040 at the origin,
        // (959, 519) less (189, 94) is (770, 425).
        move(area.center() - rect().center());
    }
    show();
    // show() leaves painting to the event loop, which may not run during startup; repaint() does
    // not wait for it.
    repaint();
}
