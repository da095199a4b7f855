#include "progressbar.h"

#include "components/gradientpaint.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

TOrb_progressbar::TOrb_progressbar(QWidget* parent)
    : QWidget(parent)
    , fColorStart(0, 255, 0)
    , fColorEnd(255, 0, 0)
    , fColorBack(Qt::black)
    , fColorBorder(128, 128, 128)
    , fAddToText(QStringLiteral("%"))
{
    resize(150, 22);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
}

QString TOrb_progressbar::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_progressbar::SetMin(double value)
{
    fMin = value;
    SetPosition(fPosition);
    update();
}

void TOrb_progressbar::SetMax(double value)
{
    fMax = value;
    SetPosition(fPosition);
    update();
}

void TOrb_progressbar::SetPosition(double value)
{
    const double low = std::min(fMin, fMax);
    const double high = std::max(fMin, fMax);
    value = std::isnan(value) ? low : std::clamp(value, low, high);
    if (value != fPosition) {
        fPosition = value;
        update();
    }
}

void TOrb_progressbar::SetSteps(int value)
{
    value = std::max(0, value);
    if (value != fSteps) {
        fSteps = value;
        update();
    }
}

#define ORB_SETTER(Name, member, Type)                                                                                 \
    void TOrb_progressbar::Set##Name(Type value)                                                                       \
    {                                                                                                                  \
        if (member != value) {                                                                                         \
            member = value;                                                                                            \
            update();                                                                                                  \
        }                                                                                                              \
    }

ORB_SETTER(ColorStart, fColorStart, const QColor&)
ORB_SETTER(ColorEnd, fColorEnd, const QColor&)
ORB_SETTER(ColorBack, fColorBack, const QColor&)
ORB_SETTER(Vertical, fVertical, bool)
ORB_SETTER(BorderWidth, fBorderWidth, int)
ORB_SETTER(ColorBorder, fColorBorder, const QColor&)
ORB_SETTER(Alignment, fAlignment, Qt::Alignment)
ORB_SETTER(Caption, fCaption, const QString&)
ORB_SETTER(ValueAsText, fValueAsText, bool)
ORB_SETTER(AddToText, fAddToText, const QString&)

#undef ORB_SETTER

double TOrb_progressbar::FilledFraction() const
{
    const double span = std::fabs(fMax - fMin);
    if (span == 0 || fPosition <= fMin)
        return 0;
    // Measured from Min, so a range that does not start at 0 fills correctly.
    double fraction = std::clamp((fPosition - fMin) / span, 0.0, 1.0);
    if (fSteps >= 1)
        fraction = std::round(fSteps * fraction) / fSteps;
    return fraction;
}

QString TOrb_progressbar::ShownText() const
{
    if (!fValueAsText)
        return fCaption;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(fPosition, 'f', 2) + fAddToText;
}

void TOrb_progressbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bar = rect();
    const double fraction = FilledFraction();
    if (fVertical) {
        PaintGradient(painter, bar, fColorEnd, fColorStart, gsVertical);
        const int emptyHeight = int(std::lround(bar.height() * (1.0 - fraction)));
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), emptyHeight), fColorBack);
    } else {
        PaintGradient(painter, bar, fColorStart, fColorEnd, gsHorizontal);
        const int filledWidth = int(std::lround(bar.width() * fraction));
        painter.fillRect(QRect(bar.left() + filledWidth, bar.top(), bar.width() - filledWidth, bar.height()),
                         fColorBack);
    }

    if (fBorderWidth >= 1) {
        if (fSteps >= 1) {
            for (int i = 1; i < fSteps; ++i) {
                if (fVertical) {
                    const int y = bar.top() + int(std::lround(double(bar.height()) * i / fSteps));
                    painter.fillRect(QRect(bar.left(), y, bar.width(), 1), fColorBorder);
                } else {
                    const int x = bar.left() + int(std::lround(double(bar.width()) * i / fSteps));
                    painter.fillRect(QRect(x, bar.top(), 1, bar.height()), fColorBorder);
                }
            }
        }
        const int b = fBorderWidth;
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), b), fColorBorder);
        painter.fillRect(QRect(bar.left(), bar.bottom() - b + 1, bar.width(), b), fColorBorder);
        painter.fillRect(QRect(bar.left(), bar.top(), b, bar.height()), fColorBorder);
        painter.fillRect(QRect(bar.right() - b + 1, bar.top(), b, bar.height()), fColorBorder);
    }

    const QString text = ShownText();
    if (!text.isEmpty()) {
        const int margin = std::max(0, fBorderWidth) + 2;
        const QRect area = bar.adjusted(margin, 0, -margin, 0);
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        if (fAlignment & Qt::AlignLeft)
            flags |= Qt::AlignLeft;
        else if (fAlignment & Qt::AlignRight)
            flags |= Qt::AlignRight;
        else
            flags |= Qt::AlignHCenter;
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text);
    }
}
