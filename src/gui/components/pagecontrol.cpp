#include "pagecontrol.h"

#include <QPainter>

TOrb_tabbar::TOrb_tabbar(TOrb_PageControl* owner)
    : QTabBar(owner)
    , fOwner(owner)
{
    setDrawBase(false);
    setExpanding(false);
}

QSize TOrb_tabbar::tabSizeHint(int index) const
{
    // Wide enough for the widest of the fonts the caption can be drawn in.
    const QString caption = tabText(index);
    int widest = fontMetrics().horizontalAdvance(caption);
    int tallest = fontMetrics().height();
    for (const QFont& f : {fOwner->FontActive().font, fOwner->FontHighlight().font}) {
        const QFontMetrics fm(f);
        widest = std::max(widest, fm.horizontalAdvance(caption));
        tallest = std::max(tallest, fm.height());
    }
    return QSize(widest + 24, tallest + 10);
}

void TOrb_tabbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        TOrb_font look;
        QColor fill;
        fOwner->TabLook(i, look, fill);
        painter.fillRect(r, fill);
        painter.setPen(QColor(160, 160, 160));
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setFont(look.font);
        painter.setPen(look.color);
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, tabText(i));
    }
}

TOrb_PageControl::TOrb_PageControl(QWidget* parent)
    : QTabWidget(parent)
{
    setTabBar(new TOrb_tabbar(this));
    // The main window's look: the active tab white on black, highlighted tabs bold on light grey.
    fFontActive = TOrb_font(font(), Qt::white);
    fColorActive = Qt::black;
    QFont bold = font();
    bold.setBold(true);
    fFontHighlight = TOrb_font(bold, Qt::black);
    fColorHighlight = QColor(240, 240, 240);
    connect(this, &QTabWidget::currentChanged, this, &TOrb_PageControl::refresh);
}

QString TOrb_PageControl::Version() const
{
    return QStringLiteral("1.0");
}

void TOrb_PageControl::refresh()
{
    tabBar()->update();
}

void TOrb_PageControl::SetFontActive(const TOrb_font& value)
{
    fFontActive = value;
    tabBar()->updateGeometry();
    refresh();
}

void TOrb_PageControl::SetColorActive(const QColor& value)
{
    fColorActive = value;
    refresh();
}

void TOrb_PageControl::SetFontHighlight(const TOrb_font& value)
{
    fFontHighlight = value;
    tabBar()->updateGeometry();
    refresh();
}

void TOrb_PageControl::SetColorHighlight(const QColor& value)
{
    fColorHighlight = value;
    refresh();
}

void TOrb_PageControl::SetHighlighted(int value)
{
    if (value != fHighlighted) {
        fHighlighted = value;
        refresh();
    }
}

void TOrb_PageControl::HighlightTab(int index, bool on)
{
    if (index < 0 || index >= 32)
        return;
    const int bit = 1 << index;
    SetHighlighted(on ? (fHighlighted | bit) : (fHighlighted & ~bit));
}

void TOrb_PageControl::HighlightReset()
{
    SetHighlighted(0);
}

bool TOrb_PageControl::IsHighlighted(int index) const
{
    return index >= 0 && index < 32 && (fHighlighted & (1 << index)) != 0;
}

void TOrb_PageControl::TabLook(int index, TOrb_font& font, QColor& color) const
{
    if (index == currentIndex()) {
        font = fFontActive;
        color = fColorActive;
    } else if (IsHighlighted(index)) {
        font = fFontHighlight;
        color = fColorHighlight;
    } else {
        font = TOrb_font(this->font(), palette().color(QPalette::WindowText));
        color = palette().color(QPalette::Button);
    }
    Q_EMIT OnDrawTab(index, font, color);
}
