/*
 * Draws the tabs of a tab widget itself, so each can have its own font and fill. The tab bar holds
 * no look of its own: while painting it asks its owner's TabLook for each tab, which chooses
 * between active, highlighted and plain and then lets OnDrawTab handlers change the result.
 * Setters store a value and call refresh to repaint the bar; font setters also announce a new
 * geometry, because tab sizes depend on those fonts.
 */
#include "pagecontrol.h"

#include <QPainter>

TOrb_tabbar::TOrb_tabbar(TOrb_PageControl* owner)
    : QTabBar(owner)
    , m_owner(owner)
{
    setDrawBase(false);
    setExpanding(false);
}

QSize TOrb_tabbar::tabSizeHint(int index) const
{
    // Wide enough for the widest of the fonts the caption can be drawn in.
    const QString caption = tabText(index);
    // The bar's own font counts as well, so a tab keeps its size when it becomes active or
    // highlighted.
    int widest = fontMetrics().horizontalAdvance(caption);
    int tallest = fontMetrics().height();
    for (const QFont& f : {m_owner->FontActive().font, m_owner->FontHighlight().font}) {
        const QFontMetrics fm(f);
        widest = std::max(widest, fm.horizontalAdvance(caption));
        tallest = std::max(tallest, fm.height());
    }
    // Leaves 12 pixels at each side of the caption and 5 above and below.
    return QSize(widest + 24, tallest + 10);
}

void TOrb_tabbar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < count(); ++i) {
        const QRect r = tabRect(i);
        TOrb_font look;
        QColor fill;
        // This runs for each tab at each repaint, so OnDrawTab handlers run inside painting and
        // should be quick.
        m_owner->TabLook(i, look, fill);
        painter.fillRect(r, fill);
        painter.setPen(QColor(160, 160, 160));
        // drawRect with a one-pixel pen reaches one pixel past the given width and height, hence
        // the shrunken rectangle.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
        painter.setFont(look.font);
        painter.setPen(look.color);
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, tabText(i));
    }
}

TOrb_PageControl::TOrb_PageControl(QWidget* parent)
    : QTabWidget(parent)
{
    // Qt wants the tab bar replaced before any page is added, and the tab widget takes ownership
    // of it.
    setTabBar(new TOrb_tabbar(this));
    // The main window's look: the active tab white on black, highlighted tabs bold on light grey.
    m_fontActive = TOrb_font(font(), Qt::white);
    m_colorActive = Qt::black;
    QFont bold = font();
    bold.setBold(true);
    m_fontHighlight = TOrb_font(bold, Qt::black);
    m_colorHighlight = QColor(240, 240, 240);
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
    m_fontActive = value;
    tabBar()->updateGeometry();
    refresh();
}

void TOrb_PageControl::SetColorActive(const QColor& value)
{
    m_colorActive = value;
    refresh();
}

void TOrb_PageControl::SetFontHighlight(const TOrb_font& value)
{
    m_fontHighlight = value;
    tabBar()->updateGeometry();
    refresh();
}

void TOrb_PageControl::SetColorHighlight(const QColor& value)
{
    m_colorHighlight = value;
    refresh();
}

void TOrb_PageControl::SetHighlighted(int value)
{
    if (value != m_highlighted) {
        m_highlighted = value;
        refresh();
    }
}

void TOrb_PageControl::HighlightTab(int index, bool on)
{
    // The marks are the bits of one int, so tabs from 32 on cannot be highlighted.
    if (index < 0 || index >= 32)
        return;
    const int bit = 1 << index;
    // With tabs 0 and 2 marked the value is 5; marking tab 1 gives 5 | 2 = 7, and clearing tab 0
    // in the original 5 gives 4.
    SetHighlighted(on ? (m_highlighted | bit) : (m_highlighted & ~bit));
}

void TOrb_PageControl::HighlightReset()
{
    SetHighlighted(0);
}

bool TOrb_PageControl::IsHighlighted(int index) const
{
    return index >= 0 && index < 32 && (m_highlighted & (1 << index)) != 0;
}

void TOrb_PageControl::TabLook(int index, TOrb_font& font, QColor& color) const
{
    // The active look wins over a highlight; the mark stays set and shows again once another tab
    // is chosen.
    if (index == currentIndex()) {
        font = m_fontActive;
        color = m_colorActive;
    } else if (IsHighlighted(index)) {
        font = m_fontHighlight;
        color = m_colorHighlight;
    } else {
        font = TOrb_font(this->font(), palette().color(QPalette::WindowText));
        color = palette().color(QPalette::Button);
    }
    // Sent last and by reference, so what a handler writes is what gets drawn.
    Q_EMIT OnDrawTab(index, font, color);
}
