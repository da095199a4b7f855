/*
 * Paints a bar whose filled part follows a position within a range. Setters keep the state valid
 * and ask for a repaint; paintEvent then derives everything from that state, taking the length
 * from FilledFraction and the caption from ShownText. The layers are painted in a fixed order:
 * gradient, background over the unfilled part, step lines and border, and finally the text.
 */
#include "progressbar.h"

#include "components/gradientpaint.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

TOrb_progressbar::TOrb_progressbar(QWidget* parent)
    : QWidget(parent)
    , m_colorStart(0, 255, 0)
    , m_colorEnd(255, 0, 0)
    , m_colorBack(Qt::black)
    , m_colorBorder(128, 128, 128)
    , m_addToText(QStringLiteral("%"))
{
    resize(150, 22);
    // The text colour has no field of its own; paintEvent reads it from the palette, where it
    // starts white to stand out on the black background.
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
    m_min = value;
    // Clamps the stored position to the new range. The update below is still needed, since the
    // fraction changes even when the position does not. Order matters to the position: at 50 in
    // 0..100, setting Min to 200 first moves it to 100.
    SetPosition(m_position);
    update();
}

void TOrb_progressbar::SetMax(double value)
{
    m_max = value;
    SetPosition(m_position);
    update();
}

void TOrb_progressbar::SetPosition(double value)
{
    // std::clamp needs its lower bound first, so the ends are sorted in case Min is above Max.
    const double low = std::min(m_min, m_max);
    const double high = std::max(m_min, m_max);
    // NaN would pass through clamp and differ from itself at each comparison, so it is replaced by
    // the lower end.
    value = std::isnan(value) ? low : std::clamp(value, low, high);
    if (value != m_position) {
        m_position = value;
        update();
    }
}

void TOrb_progressbar::SetSteps(int value)
{
    // Negative counts become 0, which means a continuous bar.
    value = std::max(0, value);
    if (value != m_steps) {
        m_steps = value;
        update();
    }
}

// Defines a setter that stores and repaints only on a real change. It suits values that need no
// checking; the range, position and steps have setters of their own above.
#define ORB_SETTER(Name, member, Type)                                                                                 \
    void TOrb_progressbar::Set##Name(Type value)                                                                       \
    {                                                                                                                  \
        if (member != value) {                                                                                         \
            member = value;                                                                                            \
            update();                                                                                                  \
        }                                                                                                              \
    }

ORB_SETTER(ColorStart, m_colorStart, const QColor&)
ORB_SETTER(ColorEnd, m_colorEnd, const QColor&)
ORB_SETTER(ColorBack, m_colorBack, const QColor&)
ORB_SETTER(Vertical, m_vertical, bool)
ORB_SETTER(BorderWidth, m_borderWidth, int)
ORB_SETTER(ColorBorder, m_colorBorder, const QColor&)
ORB_SETTER(Alignment, m_alignment, Qt::Alignment)
ORB_SETTER(Caption, m_caption, const QString&)
ORB_SETTER(ValueAsText, m_valueAsText, bool)
ORB_SETTER(AddToText, m_addToText, const QString&)

#undef ORB_SETTER

double TOrb_progressbar::FilledFraction() const
{
    // The zero test below keeps an empty range from dividing by zero.
    const double span = std::fabs(m_max - m_min);
    if (span == 0 || m_position <= m_min)
        return 0;
    // Measured from Min, so a range that does not start at 0 fills correctly.
    double fraction = std::clamp((m_position - m_min) / span, 0.0, 1.0);
    // Rounds to the nearest whole step: position 90 in 0..200 is 0.45, which with 4 steps is 1.8,
    // rounded to 2, so half the bar is filled.
    if (m_steps >= 1)
        fraction = std::round(m_steps * fraction) / m_steps;
    return fraction;
}

QString TOrb_progressbar::ShownText() const
{
    // The caption is ignored while the value is shown.
    if (!m_valueAsText)
        return m_caption;
    // A local copy of the default locale, so switching off digit grouping affects only this text.
    // With a point as decimal sign, 1234.5 and "%" give "1234.50%".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(m_position, 'f', 2) + m_addToText;
}

void TOrb_progressbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect bar = rect();
    const double fraction = FilledFraction();
    // The gradient spans the whole bar and the background then hides the unfilled part, so a
    // colour belongs to a place on the bar and does not stretch with the position. A vertical bar
    // fills from the bottom: at height 200 and fraction 0.25 the top 150 pixels are covered.
    if (m_vertical) {
        PaintGradient(painter, bar, m_colorEnd, m_colorStart, gsVertical);
        const int emptyHeight = int(std::lround(bar.height() * (1.0 - fraction)));
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), emptyHeight), m_colorBack);
    } else {
        PaintGradient(painter, bar, m_colorStart, m_colorEnd, gsHorizontal);
        const int filledWidth = int(std::lround(bar.width() * fraction));
        painter.fillRect(QRect(bar.left() + filledWidth, bar.top(), bar.width() - filledWidth, bar.height()),
                         m_colorBack);
    }

    // A border width below 1 hides the step lines as well as the frame.
    if (m_borderWidth >= 1) {
        if (m_steps >= 1) {
            for (int i = 1; i < m_steps; ++i) {
                if (m_vertical) {
                    // Each line is computed from the full length, so rounding errors do not add
                    // up. The same sum on a width of 150 with 4 steps gives 38, 75 and 113.
                    const int y = bar.top() + int(std::lround(double(bar.height()) * i / m_steps));
                    painter.fillRect(QRect(bar.left(), y, bar.width(), 1), m_colorBorder);
                } else {
                    const int x = bar.left() + int(std::lround(double(bar.width()) * i / m_steps));
                    painter.fillRect(QRect(x, bar.top(), 1, bar.height()), m_colorBorder);
                }
            }
        }
        const int b = m_borderWidth;
        painter.fillRect(QRect(bar.left(), bar.top(), bar.width(), b), m_colorBorder);
        // QRect's bottom is the last row inside it, hence the + 1: at height 22 and width 1 the
        // strip lies on row 21.
        painter.fillRect(QRect(bar.left(), bar.bottom() - b + 1, bar.width(), b), m_colorBorder);
        painter.fillRect(QRect(bar.left(), bar.top(), b, bar.height()), m_colorBorder);
        painter.fillRect(QRect(bar.right() - b + 1, bar.top(), b, bar.height()), m_colorBorder);
    }

    const QString text = ShownText();
    if (!text.isEmpty()) {
        const int margin = std::max(0, m_borderWidth) + 2;
        const QRect area = bar.adjusted(margin, 0, -margin, 0);
        int flags = Qt::AlignVCenter | Qt::TextSingleLine;
        // Only the horizontal part of the alignment counts. Left is tested before right, and
        // anything else centres the text.
        if (m_alignment & Qt::AlignLeft)
            flags |= Qt::AlignLeft;
        else if (m_alignment & Qt::AlignRight)
            flags |= Qt::AlignRight;
        else
            flags |= Qt::AlignHCenter;
        painter.setFont(font());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, flags, text);
    }
}
