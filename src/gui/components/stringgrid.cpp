/*
 * Puts a text grid on top of QTableView: the model holds the texts, and the delegate passes each
 * cell to paintCell(), which draws it in place of Qt. Header sections hold the cell size plus the
 * gap for grid lines, so sizes are converted on the way in and out. Row heights are worked out
 * late: m_rowMeasured has one bit per row, changes of text, font, wrapping or column width clear
 * bits, and paintEvent() measures visible rows whose bit is clear. m_autoCurrent marks
 * current-cell moves that must not be reported as a selection.
 */
#include "stringgrid.h"

#include "components/stringgridmodel.h"

#include "common/htmltable.h"
#include "common/localeformat.h"
#include "common/sorttext.h"

#include <QEnterEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace {

// Hands each cell to paintCell() without calling the base class, so Qt's own selection and focus
// drawing does not appear. The option's state is not passed on, because paintCell() finds out
// focus and selection itself.
class StringGridDelegate : public QStyledItemDelegate
{
public:
    // The grid must be the parent, because setItemDelegate() does not take ownership.
    explicit StringGridDelegate(TOrb_stringgrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_grid->paintCell(painter, option.rect, index.column(), index.row());
    }

private:
    TOrb_stringgrid* m_grid;
};

// Sets a flag for the lifetime of a scope.
class FlagGuard
{
public:
    explicit FlagGuard(bool& flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = true;
    }
    // Putting back the old value instead of false lets guards nest: an inner guard that ends does
    // not clear a flag that an outer one still needs.
    ~FlagGuard() { m_flag = m_old; }

private:
    // Held by reference, so the flag has to outlive the guard.
    bool& m_flag;
    bool m_old;
};

} // namespace

TOrb_stringgrid::TOrb_stringgrid(QWidget* parent)
    : QTableView(parent)
    , m_model(new TOrb_stringgridmodel(this))
    , m_fixedColor(240, 240, 240)
    , m_gridLineColor(192, 192, 192)
{
    m_model->setColumnCount(5);
    m_model->setRowCount(5);
    setModel(m_model);
    setItemDelegate(new StringGridDelegate(this));

    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    // The palette has to be set before this, because FontColor() and Color() read it. These are
    // one-time copies: a later SetColor() does not change m_colorSelected.
    m_fontFixed = m_fontFocused = m_fontSelected = FontColor();
    m_colorFocused = QColor(255, 255, 0);
    m_colorSelected = Color();

    // Qt's grid is off because paintCell() draws the lines itself, in the gap that is part of each
    // section.
    setShowGrid(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // SetTopRow() hands a row number to the scroll bar, which is only right while scrolling is per
    // item.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);

    QHeaderView* rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    // Fixed mode stops resizing by the user but still lets resizeSection() work, which
    // SetRowHeights() depends on.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(m_defaultRowHeight + m_gridLineWidth);
    QHeaderView* columns = horizontalHeader();
    columns->hide();
    columns->setMinimumSectionSize(1);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(false);
    columns->setDefaultSectionSize(m_defaultColWidth + m_gridLineWidth);

    m_rowMeasured.resize(RowCount());
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                invalidateRows(topLeft.row(), bottomRight.row());
            });
    // resize() keeps the bits that remain and adds clear ones, so rows added at the end count as
    // not yet measured.
    auto resizeFlags = [this]() { m_rowMeasured.resize(RowCount()); };
    connect(m_model, &QAbstractItemModel::rowsInserted, this, resizeFlags);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, resizeFlags);
    // After a reset no earlier height can be relied on, so a new array with all bits clear
    // replaces the old one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this]() { m_rowMeasured = QBitArray(RowCount()); });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, &TOrb_stringgrid::invalidateAllRows);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, &TOrb_stringgrid::invalidateAllRows);
    // Wrapped text may need more or fewer lines at another column width, so any column resize
    // drops all measured heights. Row resizes are left unconnected, since measuring itself causes
    // them.
    connect(columns, &QHeaderView::sectionResized, this, &TOrb_stringgrid::invalidateAllRows);

    m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    // Called directly so that Qt's selection modes are set in any case; SetOptions() returns early
    // when the value is unchanged.
    applyOptions();
}

TOrb_stringgrid::~TOrb_stringgrid()
{
    // Sent before the members and the child model are destroyed, so a directly connected receiver
    // can still read the grid.
    Q_EMIT OnDestroy(this);
}

QString TOrb_stringgrid::Version() const
{
    return QStringLiteral("1.0");
}

// ---- base grid -----------------------------------------------------------

int TOrb_stringgrid::ColCount() const
{
    return m_model->columnCount();
}

void TOrb_stringgrid::SetColCount(int value)
{
    FlagGuard guard(m_autoCurrent);
    // At least one column always remains. SetRow() and SetSelection() rely on it, because
    // std::clamp needs an upper bound that is not below 0.
    m_model->setColumnCount(std::max(1, value));
}

int TOrb_stringgrid::RowCount() const
{
    return m_model->rowCount();
}

void TOrb_stringgrid::SetRowCount(int value)
{
    // Rows removed under the current cell move Qt's current index; that is
    // not a cell the person or the program chose, so SelectedRow ignores it.
    FlagGuard guard(m_autoCurrent);
    m_model->setRowCount(std::max(1, value));
}

void TOrb_stringgrid::SetFixedCols(int value)
{
    value = std::max(0, value);
    if (value != m_fixedCols) {
        m_fixedCols = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetFixedRows(int value)
{
    value = std::max(0, value);
    if (value != m_fixedRows) {
        m_fixedRows = value;
        viewport()->update();
    }
}

QString TOrb_stringgrid::Cells(int ACol, int ARow) const
{
    // The column comes first here and in the model's text functions, while QModelIndex calls such
    // as m_model->index() take the row first.
    return m_model->cell(ACol, ARow);
}

void TOrb_stringgrid::SetCells(int ACol, int ARow, const QString& text)
{
    m_model->setCell(ACol, ARow, text);
}

QStringList TOrb_stringgrid::RowTexts(int ARow) const
{
    return m_model->rowTexts(ARow);
}

void TOrb_stringgrid::SetRowTexts(int ARow, const QStringList& texts)
{
    m_model->setRowTexts(ARow, texts);
}

int TOrb_stringgrid::ColWidths(int ACol) const
{
    if (ACol < 0 || ACol >= ColCount())
        return -1;
    // A section of 65 pixels with a line of 1 is reported as 64; an unknown column gives -1.
    return horizontalHeader()->sectionSize(ACol) - m_gridLineWidth;
}

void TOrb_stringgrid::SetColWidths(int ACol, int width)
{
    if (ACol < 0 || ACol >= ColCount())
        return;
    // A negative width counts as 0. If the size changes, sectionResized leads to
    // invalidateAllRows(), so callers need not drop the row heights themselves.
    horizontalHeader()->resizeSection(ACol, std::max(0, width) + m_gridLineWidth);
}

int TOrb_stringgrid::RowHeights(int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        return -1;
    return verticalHeader()->sectionSize(ARow) - rowPitchExtra();
}

void TOrb_stringgrid::SetRowHeights(int ARow, int height)
{
    if (ARow < 0 || ARow >= RowCount())
        return;
    // The pitch is kept at 1 or more, so a row cannot shrink to nothing whatever height is passed.
    const int pitch = std::max(1, height + rowPitchExtra());
    // CalculateRowHeight() comes here from within a paint, so a resize to the same size is skipped
    // to avoid needless layout work.
    if (verticalHeader()->sectionSize(ARow) != pitch)
        verticalHeader()->resizeSection(ARow, pitch);
}

void TOrb_stringgrid::SetDefaultRowHeight(int value)
{
    value = std::max(1, value);
    if (value == m_defaultRowHeight)
        return;
    m_defaultRowHeight = value;
    // Qt applies a new default size to the existing sections too, which overwrites measured
    // heights. The bits are therefore cleared afterwards, so that taller rows are measured again.
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight + rowPitchExtra());
    invalidateAllRows();
}

void TOrb_stringgrid::SetDefaultColWidth(int value)
{
    value = std::max(0, value);
    if (value == m_defaultColWidth)
        return;
    m_defaultColWidth = value;
    // This also resizes the existing columns, so widths set one by one are lost. The resize
    // signals take care of the row heights.
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth + m_gridLineWidth);
}

void TOrb_stringgrid::SetGridLineWidth(int value)
{
    value = std::max(0, value);
    if (value == m_gridLineWidth)
        return;
    // The text widths are read while m_gridLineWidth still has its old value, because ColWidths()
    // subtracts it and the new default size overwrites the sections. With a line going from 1 to
    // 3, a section of 65 is saved as 64 and comes back as 67.
    QList<int> widths;
    for (int c = 0; c < ColCount(); ++c)
        widths.append(ColWidths(c));
    m_gridLineWidth = value;
    horizontalHeader()->setDefaultSectionSize(m_defaultColWidth + m_gridLineWidth);
    for (int c = 0; c < widths.size(); ++c)
        SetColWidths(c, widths.at(c));
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight + rowPitchExtra());
    invalidateAllRows();
}

void TOrb_stringgrid::SetOptions(TGridOptions value)
{
    if (value == m_options)
        return;
    m_options = value;
    applyOptions();
    viewport()->update();
}

void TOrb_stringgrid::applyOptions()
{
    // Only the options that Qt has to act on are passed on here. The line options need no call,
    // since paintCell() reads them each time it draws.
    setSelectionBehavior(m_options.testFlag(goRowSelect) ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
    setSelectionMode(m_options.testFlag(goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                                       : QAbstractItemView::SingleSelection);
    // Without tracking, the view moves when the slider is released and not while it is dragged.
    verticalScrollBar()->setTracking(m_options.testFlag(goThumbTracking));
    horizontalScrollBar()->setTracking(m_options.testFlag(goThumbTracking));
}

QColor TOrb_stringgrid::Color() const
{
    return palette().color(QPalette::Base);
}

void TOrb_stringgrid::SetColor(const QColor& value)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, value);
    // The palette change makes Qt repaint, so no update() is needed here.
    setPalette(pal);
}

void TOrb_stringgrid::SetFixedColor(const QColor& value)
{
    if (value != m_fixedColor) {
        m_fixedColor = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetGridLineColor(const QColor& value)
{
    if (value != m_gridLineColor) {
        m_gridLineColor = value;
        viewport()->update();
    }
}

QColor TOrb_stringgrid::FontColor() const
{
    return palette().color(QPalette::Text);
}

int TOrb_stringgrid::Row() const
{
    const QModelIndex current = currentIndex();
    // With no current cell, the first row after the fixed ones is reported. That number can lie
    // past the last row when every row is fixed.
    return current.isValid() ? current.row() : m_fixedRows;
}

int TOrb_stringgrid::Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : m_fixedCols;
}

void TOrb_stringgrid::SetRow(int ARow)
{
    if (ARow < 0 || ARow >= RowCount())
        return;
    // Col() may return a fixed-column count beyond the last column. With one column that is fixed
    // it returns 1, which the clamp turns into 0.
    setCurrentIndex(m_model->index(ARow, std::clamp(Col(), 0, ColCount() - 1)));
}

void TOrb_stringgrid::SetCol(int ACol)
{
    if (ACol < 0 || ACol >= ColCount())
        return;
    setCurrentIndex(m_model->index(std::clamp(Row(), 0, RowCount() - 1), ACol));
}

int TOrb_stringgrid::TopRow() const
{
    const int row = rowAt(0);
    // rowAt() gives -1 where no row lies at the top edge; callers get 0 instead.
    return row < 0 ? 0 : row;
}

void TOrb_stringgrid::SetTopRow(int ARow)
{
    // Scrolling is per row, so the scroll value is the top row.
    verticalScrollBar()->setValue(std::clamp(ARow, 0, std::max(0, RowCount() - 1)));
}

TOrb_stringgrid::TGridRect TOrb_stringgrid::Selection() const
{
    TGridRect rect;
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        // With nothing selected, the current cell stands in as a one-cell rectangle.
        rect.Left = rect.Right = Col();
        rect.Top = rect.Bottom = Row();
        return rect;
    }
    // The start values lie outside any real range, so the first range replaces them all. The
    // result is the box around all ranges with inclusive edges: rows 2 to 3 in column 1 plus row 5
    // in column 0 give Left 0, Top 2, Right 1, Bottom 5.
    rect.Left = rect.Top = std::numeric_limits<int>::max();
    rect.Right = rect.Bottom = -1;
    for (const QItemSelectionRange& range : selection) {
        rect.Left = std::min(rect.Left, range.left());
        rect.Top = std::min(rect.Top, range.top());
        rect.Right = std::max(rect.Right, range.right());
        rect.Bottom = std::max(rect.Bottom, range.bottom());
    }
    return rect;
}

void TOrb_stringgrid::SetSelection(const TGridRect& rect)
{
    const int rows = RowCount();
    const int cols = ColCount();
    // The corners may come in either order and may lie outside the grid: Top 7 and Bottom 2 in a
    // grid of 5 rows become rows 2 to 4.
    const int top = std::clamp(std::min(rect.Top, rect.Bottom), 0, rows - 1);
    const int bottom = std::clamp(std::max(rect.Top, rect.Bottom), 0, rows - 1);
    const int left = std::clamp(std::min(rect.Left, rect.Right), 0, cols - 1);
    const int right = std::clamp(std::max(rect.Left, rect.Right), 0, cols - 1);
    // The current cell is set first because setCurrentIndex() changes the selection as well; the
    // other way round it would replace the range selected below. If the current cell moves,
    // OnSelectCell is sent for the top left cell.
    setCurrentIndex(m_model->index(top, left));
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_options.testFlag(goRowSelect))
        flags |= QItemSelectionModel::Rows;
    selectionModel()->select(QItemSelection(m_model->index(top, left), m_model->index(bottom, right)), flags);
}

void TOrb_stringgrid::BeginUpdate()
{
    m_model->beginUpdate();
}

void TOrb_stringgrid::EndUpdate()
{
    m_model->endUpdate();
}

// ---- additions -----------------------------------------------------------

void TOrb_stringgrid::SetMultilineCells(bool value)
{
    if (value != m_multilineCells) {
        m_multilineCells = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetWordWrap(bool value)
{
    if (value != m_wordWrap) {
        m_wordWrap = value;
        // Wrapping changes the height a text needs, so the rows must be measured again. The
        // alignment setters only repaint, since they move text without changing its height.
        invalidateAllRows();
        viewport()->update();
    }
}

void TOrb_stringgrid::SetFontFixed(const QColor& value)
{
    if (value != m_fontFixed) {
        m_fontFixed = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetFontFocused(const QColor& value)
{
    if (value != m_fontFocused) {
        m_fontFocused = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetFontSelected(const QColor& value)
{
    if (value != m_fontSelected) {
        m_fontSelected = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetColorFocused(const QColor& value)
{
    if (value != m_colorFocused) {
        m_colorFocused = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetColorSelected(const QColor& value)
{
    if (value != m_colorSelected) {
        m_colorSelected = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetVerAlign(TVerticalAlignment value)
{
    if (value != m_verAlign) {
        m_verAlign = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::SetHorAlign(TAlignment value)
{
    if (value != m_horAlign) {
        m_horAlign = value;
        viewport()->update();
    }
}

void TOrb_stringgrid::Clear(bool ZeroRowAndColAmount)
{
    m_model->clearTexts();
    if (!ZeroRowAndColAmount)
        return;
    // Only one dimension shrinks when there are fixed cells, and rows go first: with 2 fixed rows
    // and 1 fixed column, 2 rows remain and the column count stays.
    if (m_fixedRows > 0) {
        SetRowCount(m_fixedRows);
    } else if (m_fixedCols > 0) {
        SetColCount(m_fixedCols);
    } else {
        SetRowCount(0);
        SetColCount(0);
    }
}

void TOrb_stringgrid::FormatColumns(const QHeaderView* HDR)
{
    if (!HDR || HDR->count() < 1)
        return;
    SetColCount(HDR->count());
    // The line width is taken off here and added back by SetColWidths(), so each section is as
    // wide as the one in HDR and the columns line up: 80 becomes 79 and then 80 again.
    for (int i = 0; i < HDR->count(); ++i)
        SetColWidths(i, HDR->sectionSize(i) - m_gridLineWidth);
}

int TOrb_stringgrid::textFlags() const
{
    // Painting and measuring both take their flags from here, so text is wrapped in the same way
    // when its height is measured and when it is drawn.
    int flags = Qt::AlignTop;
    if (m_verAlign == taAlignBottom)
        flags = Qt::AlignBottom;
    else if (m_verAlign == taVerticalCenter)
        flags = Qt::AlignVCenter;
    switch (m_horAlign) {
    case taLeftJustify: flags |= Qt::AlignLeft; break;
    case taRightJustify: flags |= Qt::AlignRight; break;
    case taCenter: flags |= Qt::AlignHCenter; break;
    }
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    // No Qt::TextShowMnemonic: an ampersand is shown as it is.
    return flags;
}

QString TOrb_stringgrid::layoutText(const QString& text)
{
    // A CR alone, an LF alone and CR LF each end a line.
    if (!text.contains(u'\r'))
        return text;
    QString result = text;
    // The pairs must go first. Replacing single CRs first would turn "a\r\nb" into "a\n\nb" and
    // show an empty line.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(u'\r', u'\n');
    return result;
}

void TOrb_stringgrid::CalculateRowHeight(int ARow)
{
    if (ARow < 0 || ARow >= RowCount())
        return;
    const QFontMetrics fm(font());
    // The vertical alignment is replaced by top, because only the size of the text box matters
    // here and not its place in the cell.
    const int flags = (textFlags() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
    // The default height is the lower limit: with a default of 20 and cells that need 16 and 48,
    // the row becomes 48; with 16 alone it stays 20.
    int h = m_defaultRowHeight;
    for (int c = 0; c < ColCount(); ++c) {
        const QString& text = m_model->cell(c, ARow);
        if (text.isEmpty())
            continue;
        const QRect box = fm.boundingRect(QRect(0, 0, std::max(1, ColWidths(c)), h), flags, layoutText(text));
        h = std::max(h, box.height());
    }
    m_rowMeasured.setBit(ARow);
    ++m_measuredRows;
    SetRowHeights(ARow, h);
}

void TOrb_stringgrid::invalidateRows(int first, int last)
{
    // The range is cut to the bits that exist, and a range wholly outside them does nothing.
    first = std::max(first, 0);
    last = std::min(last, int(m_rowMeasured.size()) - 1);
    if (first > last)
        return;
    if (first == last)
        m_rowMeasured.clearBit(first);
    else
        m_rowMeasured.fill(false, first, last + 1);
}

void TOrb_stringgrid::invalidateAllRows()
{
    // Nothing is measured here. The repaint requested below does that for the visible rows, and
    // the others wait until they are scrolled into view.
    m_rowMeasured.fill(false);
    viewport()->update();
}

void TOrb_stringgrid::measureVisibleRows()
{
    // Measuring resizes rows, and a call that arrives while the loop is running must not start a
    // second pass.
    if (m_measuring)
        return;
    FlagGuard guard(m_measuring);
    const int rows = RowCount();
    const int bottom = viewport()->height();
    int row = rowAt(0);
    if (row < 0)
        row = TopRow();
    // Each measured row may push the rows below it out of the view, so the
    // bottom edge is checked against the positions as they are now.
    for (; row < rows && rowViewportPosition(row) < bottom; ++row) {
        // In a view 100 pixels high with a pitch of 20, five rows fit. If row 0 grows to 60, rows
        // 1 and 2 start at 60 and 80, row 3 starts at 100, and the loop ends without measuring it.
        if (!m_rowMeasured.testBit(row))
            CalculateRowHeight(row);
    }
}

void TOrb_stringgrid::AutoWidthColumn(int ColumnIndex, int MaxWidth, int AExtraSpace)
{
    if (ColumnIndex < 0 || ColumnIndex >= ColCount())
        return;
    const QFontMetrics fm(font());
    const int flags = (textFlags() & ~Qt::AlignVertical_Mask) | Qt::AlignTop;
    int widest = 0;
    for (int r = 0; r < RowCount(); ++r) {
        const QString& text = m_model->cell(ColumnIndex, r);
        if (text.isEmpty())
            continue;
        // The box is as wide as the whole grid and not as the column, so with word wrap on a text
        // breaks at the grid's width and the column's present width has no influence.
        const QRect box = fm.boundingRect(QRect(0, 0, width(), m_defaultRowHeight), flags, layoutText(text));
        widest = std::max(widest, box.width());
    }
    // A negative MaxWidth means no limit. The extra space is added after the cut, so the column
    // can exceed MaxWidth: a widest text of 150, a limit of 100 and a space of 4 give 104.
    if (MaxWidth >= 0 && MaxWidth < widest)
        widest = MaxWidth;
    SetColWidths(ColumnIndex, widest + AExtraSpace);
}

void TOrb_stringgrid::AutoWidthAllColumns(int MaxWidth, int AExtraSpace)
{
    for (int c = 0; c < ColCount(); ++c)
        AutoWidthColumn(c, MaxWidth, AExtraSpace);
}

void TOrb_stringgrid::SortByColumn(int ACol, bool Ascending, bool AsDateTime)
{
    if (ACol < 0 || ACol >= ColCount())
        return;
    const int n = RowCount();
    QList<SortKey> keys;
    keys.reserve(n);
    // Each key is made once per row, so the sort does not parse the texts again at every
    // comparison.
    for (int r = 0; r < n; ++r)
        keys.append(MakeSortKey(m_model->cell(ACol, r), AsDateTime));
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Row numbers are sorted instead of texts: keys c, a, b in ascending order give 1, 2, 0.
    // Descending order flips the comparison rather than the finished list, so rows with equal keys
    // keep their sequence both ways.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = CompareSortKeys(keys.at(a), keys.at(b));
        return Ascending ? c < 0 : c > 0;
    });
    m_model->reorderRows(order);
}

int TOrb_stringgrid::GetAsInteger(int Acol, int Arow) const
{
    bool ok = false;
    // The whole text has to be a number in the C locale: "12 kg" gives 0, just like a real 0, and
    // callers cannot tell them apart.
    const int value = m_model->cell(Acol, Arow).toInt(&ok);
    return ok ? value : 0;
}

double TOrb_stringgrid::GetAsFloat(int Acol, int Arow) const
{
    double value = 0;
    return LocaleFormat::TryStrToFloat(m_model->cell(Acol, Arow), value) ? value : 0;
}

bool TOrb_stringgrid::ExportHtmlText(QString& S, bool NameLinks, const QString& ABackgroundColor, const QString& AFont,
                                     const QString& ATableDef) const
{
    // S is replaced, not appended to. The exporter fetches each text through the callback, column
    // first.
    S = ExportHtmlTable(
        ColCount(), RowCount(), [this](int c, int r) { return m_model->cell(c, r); }, NameLinks, ABackgroundColor,
        AFont, ATableDef);
    return true;
}

bool TOrb_stringgrid::ExportHtmlFile(const QString& Filename, bool NameLinks) const
{
    QString text;
    ExportHtmlText(text, NameLinks, QStringLiteral("#ffffff"), QStringLiteral("size=2 color=#000000"),
                   QStringLiteral("width=100% border=0"));
    return WriteTextLinesCrLf(Filename, text);
}

void TOrb_stringgrid::Loaded()
{
    const int fontHeight = QFontMetrics(font()).height();
    // The default height is only ever raised here: 20 with a font 24 high becomes 24, while a
    // larger default is kept. It uses the font set at the time of the call.
    if (fontHeight > m_defaultRowHeight)
        SetDefaultRowHeight(fontHeight);
}

// ---- painting and events -------------------------------------------------

void TOrb_stringgrid::paintCell(QPainter* painter, const QRect& rect, int col, int row)
{
    // The rectangle from Qt includes the line gap at the right and bottom edges. With a line of 1,
    // a rectangle of 65 by 21 leaves a cell of 64 by 20.
    const int line = m_gridLineWidth;
    const QRect cell(rect.left(), rect.top(), std::max(0, rect.width() - line), std::max(0, rect.height() - line));
    const QModelIndex index = m_model->index(row, col);
    const bool fixed = isFixed(col, row);

    QColor text;
    QColor back;
    // The order decides which colours win: fixed cells ignore focus and selection, and the current
    // cell has its own colours only while the grid has focus. Without focus it is drawn as
    // selected or plain.
    if (fixed) {
        text = m_fontFixed;
        back = m_fixedColor;
    } else if (hasFocus() && index == currentIndex()) {
        text = m_fontFocused;
        back = m_colorFocused;
    } else if (selectionModel()->isSelected(index)) {
        text = m_fontSelected;
        back = m_colorSelected;
    } else {
        text = FontColor();
        back = Color();
    }

    painter->fillRect(cell, back);
    const QString& content = m_model->cell(col, row);
    if (!content.isEmpty()) {
        painter->setFont(font());
        painter->setPen(text);
        painter->drawText(cell, textFlags(), layoutText(content));
    }
    if (line > 0) {
        // The line gap is part of every pitch; without a grid line it takes
        // the cell colour so a selected row reads as one band.
        const bool horizontal = m_options.testFlag(fixed ? goFixedHorzLine : goHorzLine);
        const bool vertical = m_options.testFlag(fixed ? goFixedVertLine : goVertLine);
        // This strip spans the full width and includes the corner, while the vertical one stops at
        // the cell's height, so the two do not overlap.
        painter->fillRect(QRect(rect.left(), cell.bottom() + 1, rect.width(), line),
                          horizontal ? m_gridLineColor : back);
        painter->fillRect(QRect(cell.right() + 1, rect.top(), line, cell.height()), vertical ? m_gridLineColor : back);
    }
}

void TOrb_stringgrid::paintEvent(QPaintEvent* event)
{
    // Measuring has to come before the base class paints, so that the rows are drawn at their
    // final heights.
    measureVisibleRows();
    QTableView::paintEvent(event);
}

void TOrb_stringgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moves made under m_autoCurrent leave the last chosen cell in place and send no signal, but
    // the base class is still told of them. A move through SetRow() or SetCol() does count as a
    // choice.
    if (current.isValid() && !m_autoCurrent) {
        m_selectedCol = current.column();
        m_selectedRow = current.row();
        Q_EMIT OnSelectCell(m_selectedCol, m_selectedRow);
    }
    QTableView::currentChanged(current, previous);
}

void TOrb_stringgrid::focusInEvent(QFocusEvent* event)
{
    // Qt makes the first cell current on keyboard focus; the grid has not
    // accepted a cell by that.
    FlagGuard guard(m_autoCurrent);
    QTableView::focusInEvent(event);
}

void TOrb_stringgrid::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Leaving the old cell is reported before entering the new one. Over empty space nothing is
    // sent and the old cell is kept, so returning to it sends no second enter signal.
    if (index.isValid() && (index.column() != m_mouseCol || index.row() != m_mouseRow)) {
        if (m_mouseCol >= 0 && m_mouseRow >= 0)
            Q_EMIT OnMouseLeaveCell(this, m_mouseCol, m_mouseRow);
        m_mouseCol = index.column();
        m_mouseRow = index.row();
        Q_EMIT OnMouseEnterCell(this, m_mouseCol, m_mouseRow);
    }
    QTableView::mouseMoveEvent(event);
}

void TOrb_stringgrid::enterEvent(QEnterEvent* event)
{
    // With no cell stored, the first move after this reports an enter without a leave.
    m_mouseCol = -1;
    m_mouseRow = -1;
    Q_EMIT OnMouseEnter(this, -1, -1);
    QTableView::enterEvent(event);
}

void TOrb_stringgrid::leaveEvent(QEvent* event)
{
    // The signal carries the last cell under the pointer, or -1, -1 if there was none, so it has
    // to be sent before the reset.
    Q_EMIT OnMouseLeave(this, m_mouseCol, m_mouseRow);
    m_mouseCol = -1;
    m_mouseRow = -1;
    QTableView::leaveEvent(event);
}

void TOrb_stringgrid::changeEvent(QEvent* event)
{
    // Measured heights belong to the old font. The default row height does not follow the font
    // here; only Loaded() adapts it.
    if (event->type() == QEvent::FontChange)
        invalidateAllRows();
    QTableView::changeEvent(event);
}
