#include "compareresultview.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>

namespace {

const QColor kSelectedBack(255, 255, 0);
const QColor kMarkedText(255, 0, 0);
const QColor kChangedBack(255, 190, 150);
const QColor kColumnLine(128, 128, 128);

class CompareLineDelegate : public QStyledItemDelegate
{
public:
    explicit CompareLineDelegate(CompareResultView* view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const CompareResultModel* model = m_view->resultModel();
        if (!model)
            return;
        const int row = index.row();
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, option.state.testFlag(QStyle::State_Selected) ? kSelectedBack : Qt::white);
        const bool marked = model->isMarked(row);
        QFont font = m_view->font();
        font.setBold(marked);
        painter->setPen(marked ? kMarkedText : Qt::black);
        // One set of ranges serves both cells: a row of a changed pair has text on one side only,
        // and drawCell() returns at once for the empty side.
        const CharRanges& changed = model->changedCharacters(row);
        int x = r.left();
        for (int column = 0; column < 2; ++column) {
            const int width = m_view->columnWidth(column);
            // The last pixel of a column is left for the separator. A column 100 wide starting at
            // 0 gives text pixels 0 to 98 and the line at 99; a width of 0 is held at 0 instead of
            // -1.
            const QRect cell(x, r.top(), std::max(0, width - 1), r.height());
            drawCell(painter, cell, font, model->columnText(row, column), changed);
            x += width;
            painter->save();
            painter->setPen(kColumnLine);
            painter->drawLine(x - 1, r.top(), x - 1, r.bottom());
            painter->restore();
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Measured in bold because marked rows are drawn bold, and uniform item sizes give every
        // row the same height.
        QFont bold = m_view->font();
        bold.setBold(true);
        return QSize(m_view->columnWidth(0) + m_view->columnWidth(1), QFontMetrics(bold).height() + 1);
    }

private:
    void drawCell(QPainter* painter, const QRect& cell, const QFont& font, const QString& text,
                  const CharRanges& changed) const
    {
        if (text.isEmpty() || cell.width() <= 0)
            return;
        painter->save();
        painter->setClipRect(cell, Qt::IntersectClip);
        QTextLayout layout(text, font);
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        QList<QTextLayout::FormatRange> formats;
        for (const auto& range : changed) {
            QTextLayout::FormatRange format;
            format.start = range.first;
            format.length = range.second;
            format.format.setBackground(kChangedBack);
            formats.append(format);
        }
        layout.setFormats(formats);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setLineWidth(1e6);
        layout.endLayout();
        layout.draw(painter, QPointF(cell.left() + 2, cell.top()));
        painter->restore();
    }

    CompareResultView* m_view;
};

} // namespace

void CompareResultModel::setComparison(FileComparison comparison)
{
    // Partners and cached ranges are keyed by row number, so both are replaced inside the same
    // reset as the steps they belong to.
    beginResetModel();
    m_comparison = std::move(comparison);
    m_partner = CompareFiles::changedPairs(m_comparison.outcome.steps);
    m_ranges.clear();
    endResetModel();
}

void CompareResultModel::clear()
{
    setComparison(FileComparison());
}

int CompareResultModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_comparison.outcome.steps.size());
}

QVariant CompareResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return QVariant();
    return CompareFiles::itemText(m_comparison, index.row());
}

QString CompareResultModel::columnText(int row, int column) const
{
    const DiffStep& step = m_comparison.outcome.steps.at(row);
    if (step.isCommon())
        return m_comparison.first.line(step.first);
    if (column == 0)
        return step.onlyInFirst() ? m_comparison.first.line(step.first) : QString();
    return step.onlyInSecond() ? m_comparison.second.line(step.second) : QString();
}

const CharRanges& CompareResultModel::changedCharacters(int row) const
{
    static const CharRanges none;
    const int partner = m_partner.value(row, -1);
    if (partner < 0)
        return none;
    auto cached = m_ranges.constFind(row);
    if (cached == m_ranges.cend()) {
        // Both rows of the pair are worked out at once; only the visible ones are ever asked for.
        const int firstRow = m_comparison.outcome.steps.at(row).onlyInFirst() ? row : partner;
        const int secondRow = firstRow == row ? partner : row;
        CharRanges inFirst;
        CharRanges inSecond;
        CompareFiles::changedCharacters(columnText(firstRow, 0), columnText(secondRow, 1), inFirst, inSecond);
        m_ranges.insert(firstRow, inFirst);
        m_ranges.insert(secondRow, inSecond);
        cached = m_ranges.constFind(row);
    }
    return *cached;
}

CompareResultView::CompareResultView(QWidget* parent)
    : QListView(parent)
{
    setItemDelegate(new CompareLineDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setAutoFillBackground(true);
}

void CompareResultView::setResultModel(CompareResultModel* model)
{
    // The delegate reads this typed pointer and paints nothing while it is null, so attach the
    // model here rather than through setModel().
    m_model = model;
    setModel(model);
}

void CompareResultView::followHeader(QHeaderView* header)
{
    m_header = header;
    // The size hint contains the column widths, so a resized section needs a new layout as well as
    // a repaint.
    const auto relayout = [this] {
        scheduleDelayedItemsLayout();
        viewport()->update();
    };
    connect(header, &QHeaderView::sectionResized, this, relayout);
}

int CompareResultView::columnWidth(int column) const
{
    if (m_header && column < m_header->count())
        return m_header->sectionSize(column);
    // Without a header section the columns share the viewport: 401 pixels give 200 each.
    return viewport()->width() / 2;
}
