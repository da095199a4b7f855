/*
 * Runs a header view on a small model of its own that has columns but no rows. A column stands for
 * a section: the model keeps the captions, while the view keeps the widths. Sections are added and
 * removed by changing the model's column count, and the view follows.
 */
#include "headercontrol.h"

#include "common/textutils.h"

#include <QScrollBar>
#include <QStandardItemModel>

TOrb_headercontrol::TOrb_headercontrol(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
    , m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    setSectionsClickable(true);
    setSectionResizeMode(QHeaderView::Interactive);
    setStretchLastSection(false);
    setMinimumSectionSize(1);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The column has to exist before its caption and width can be set, so the count grows first. With
// two sections present, the new one gets index 2.
void TOrb_headercontrol::AddSection(const QString& caption, int width)
{
    const int column = m_model->columnCount();
    m_model->setColumnCount(column + 1);
    m_model->setHeaderData(column, Qt::Horizontal, caption);
    resizeSection(column, width);
}

QString TOrb_headercontrol::Text() const
{
    QStringList captions;
    for (int i = 0; i < count(); ++i)
        captions << SectionText(i);
    return JoinCaretList(captions);
}

// Works by section index, like Text(), so the two agree even if the person has dragged sections
// into another order.
void TOrb_headercontrol::SetText(const QString& captions)
{
    const QStringList list = SplitCaretList(captions);
    for (int i = 0; i < count() && i < list.size(); ++i)
        m_model->setHeaderData(i, Qt::Horizontal, list.at(i));
}

void TOrb_headercontrol::ClearSections()
{
    m_model->setColumnCount(0);
}

QString TOrb_headercontrol::SectionText(int index) const
{
    return m_model->headerData(index, Qt::Horizontal).toString();
}

void TOrb_headercontrol::FollowScrollBar(QScrollBar* bar)
{
    // setOffset() takes pixels, so the strip lines up with a bar that scrolls by pixels, not by
    // items. Changes made after this call move the strip.
    if (bar)
        connect(bar, &QScrollBar::valueChanged, this, &QHeaderView::setOffset);
}

void TOrb_headercontrol::WidenToFit(int index, const QFont& cellFont, const QStringList& texts, int limit)
{
    if (index < 0 || index >= count())
        return;
    // Room for the sort mark and the section's margins beside the caption,
    // and a little air after a cell's text.
    int needed = fontMetrics().horizontalAdvance(SectionText(index)) + 16;
    const QFontMetrics cells(cellFont);
    for (const QString& text : texts)
        needed = std::max(needed, cells.horizontalAdvance(text) + 8);
    // The limit is applied last and so caps the caption too. A 60 pixel caption needs 76 and a 90
    // pixel cell text 98: a section of 80 grows to 98, or to 90 if that is the limit, and one of
    // 120 is left alone.
    needed = std::min(needed, limit);
    if (sectionSize(index) < needed)
        resizeSection(index, needed);
}
