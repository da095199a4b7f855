#include "columnlistbox.h"

#include "common/columntext.h"
#include "common/localeformat.h"
#include "common/sorttext.h"
#include "common/textutils.h"
#include "components/headercontrol.h"

#include <QEnterEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Hands every line to the list's own painting rules; Qt's selection and
// focus decoration would fight the line colours.
class ListBoxDelegate : public QStyledItemDelegate
{
public:
    // The list is both parent and target, so the delegate is deleted with the list it points to.
    explicit ListBoxDelegate(TOrb_listbox* list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->paintItem(painter, option.rect, index.row(), option.state.testFlag(QStyle::State_Selected));
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The width feeds the horizontal scroll range, while the height is the same for every
        // line.
        return QSize(m_list->itemTextWidth(index.row()), m_list->ItemHeight());
    }

private:
    TOrb_listbox* m_list;
};

// Text that is not wholly a number, or is too large for the type, gives 0, so callers can't tell
// it from a real 0.
int toIntOr0(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    return ok ? v : 0;
}

qint64 toInt64Or0(const QString& text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : 0;
}

double toFloatOr0(const QString& text)
{
    double v = 0;
    // Reads numbers through LocaleFormat, as the SetColValue and GetValueIndex overloads for
    // double write them.
    return LocaleFormat::TryStrToFloat(text, v) ? v : 0;
}

} // namespace

TOrb_listbox::TOrb_listbox(QWidget* parent)
    : QListWidget(parent)
    , m_columnSeparator(ColumnText::defaultSeparator())
    , m_disableString(ColumnText::defaultDisableString())
    , m_columnSepColor(0, 128, 128)
    , m_lineColorEven(Qt::white)
    , m_lineColorOdd(204, 204, 204)
    , m_lineColorSelected(Qt::yellow)
    , m_mouseOverColor(Qt::white)
    , m_progressColor(0, 255, 0)
{
    // The palette is set before the fonts below because FontColor() reads its Text colour for the
    // hover font.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    QFont selected = font();
    selected.setBold(true);
    m_fontSelected = TOrb_font(selected, Qt::black);
    QFont disabled = font();
    disabled.setItalic(true);
    m_fontDisabled = TOrb_font(disabled, QColor(128, 128, 128));
    m_fontMouseOver = TOrb_font(font(), FontColor());

    setItemDelegate(new ListBoxDelegate(this));
    // Lines differ in width with their text, so Qt must ask for each size instead of reusing the
    // first.
    setUniformItemSizes(false);
    // Without tracking, mouseMoveEvent would arrive only while a button is held and the line hints
    // would not follow the pointer.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (m_checkOnClick && item) {
            // The two overloads of Checked read and then write, so a click flips the state of the
            // clicked row.
            const int r = row(item);
            Checked(r, !Checked(r));
        }
    });
}

TOrb_listbox::~TOrb_listbox() = default;

QString TOrb_listbox::Version() const
{
    return QStringLiteral("1.0");
}

QColor TOrb_listbox::FontColor() const
{
    return palette().color(QPalette::Text);
}

// ---- items ---------------------------------------------------------------

QStringList TOrb_listbox::Items() const
{
    QStringList list;
    list.reserve(count());
    for (int i = 0; i < count(); ++i)
        list.append(item(i)->text());
    return list;
}

void TOrb_listbox::SetItems(const QStringList& items)
{
    clear();
    addItems(items);
}

void TOrb_listbox::AddItem(const QString& text)
{
    addItem(text);
}

void TOrb_listbox::InsertItem(int index, const QString& text)
{
    // An index outside the list is pulled to its nearest end: with 3 lines, 99 appends and -4
    // inserts at the top.
    insertItem(qBound(0, index, count()), text);
}

void TOrb_listbox::SetItem(int index, const QString& text)
{
    if (validIndex(index))
        item(index)->setText(text);
}

void TOrb_listbox::DeleteItem(int index)
{
    // takeItem() hands ownership to the caller, so the item has to be deleted here.
    if (validIndex(index))
        delete takeItem(index);
}

void TOrb_listbox::Clear()
{
    clear();
}

int TOrb_listbox::ItemIndex() const
{
    // With other selection modes several lines may be selected, so the current row is the answer.
    if (selectionMode() != QAbstractItemView::SingleSelection)
        return currentRow();
    // Qt makes the first line current on keyboard focus without selecting it.
    const QList<QListWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? -1 : row(selected.first());
}

void TOrb_listbox::SetItemIndex(int index)
{
    if (validIndex(index)) {
        setCurrentRow(index);
    } else {
        // The selection is cleared as well as the current row, so that ItemIndex() returns -1
        // afterwards in either kind of mode.
        clearSelection();
        setCurrentRow(-1);
    }
}

// ---- properties ----------------------------------------------------------

void TOrb_listbox::repaintList()
{
    // The lines are drawn on the viewport, a child widget; updating the list itself would not
    // redraw them.
    viewport()->update();
}

void TOrb_listbox::SetColumnSeparator(const QString& value)
{
    assignAndRepaint(m_columnSeparator, value);
}

void TOrb_listbox::SetDisableString(const QString& value)
{
    assignAndRepaint(m_disableString, value);
}

void TOrb_listbox::SetHideEndAfterString(const QString& value)
{
    assignAndRepaint(m_hideEndAfterString, value);
}

void TOrb_listbox::SetHideBeginToString(const QString& value)
{
    assignAndRepaint(m_hideBeginToString, value);
}

void TOrb_listbox::SetColumnDefaultWidth(int value)
{
    assignAndRepaint(m_columnDefaultWidth, value);
}

void TOrb_listbox::SetColumnSepColor(const QColor& value)
{
    assignAndRepaint(m_columnSepColor, value);
}

void TOrb_listbox::SetLineColoring(bool value)
{
    assignAndRepaint(m_lineColoring, value);
}

void TOrb_listbox::SetLineColorEven(const QColor& value)
{
    assignAndRepaint(m_lineColorEven, value);
}

void TOrb_listbox::SetLineColorOdd(const QColor& value)
{
    assignAndRepaint(m_lineColorOdd, value);
}

void TOrb_listbox::SetLineColorSelected(const QColor& value)
{
    assignAndRepaint(m_lineColorSelected, value);
}

void TOrb_listbox::SetFontSelected(const TOrb_font& value)
{
    if (value != m_fontSelected) {
        m_fontSelected = value;
        // This font counts in ItemHeight() and itemTextWidth(), so line sizes have to be worked
        // out again, not just repainted.
        scheduleDelayedItemsLayout();
        repaintList();
    }
}

void TOrb_listbox::SetFontDisabled(const TOrb_font& value)
{
    if (value != m_fontDisabled) {
        m_fontDisabled = value;
        // The disabled font is one of the three that decide ItemHeight().
        scheduleDelayedItemsLayout();
        repaintList();
    }
}

void TOrb_listbox::SetFontMouseOver(const TOrb_font& value)
{
    assignAndRepaint(m_fontMouseOver, value);
}

void TOrb_listbox::SetChecklist(bool value)
{
    assignAndRepaint(m_checklist, value);
}

void TOrb_listbox::SetProgressExists(bool value)
{
    assignAndRepaint(m_progressExists, value);
}

void TOrb_listbox::SetProgressColor(const QColor& value)
{
    assignAndRepaint(m_progressColor, value);
}

void TOrb_listbox::SetPicture(const QPixmap& value)
{
    // Takes a deep copy, so the list holds its own pixels.
    m_picture = value.copy();
    repaintList();
}

int TOrb_listbox::ItemHeight() const
{
    // A height of 0 means automatic: the tallest of the normal, selected and disabled fonts plus
    // one pixel, so that a line keeps its height when its look changes. Heights of 15, 17 and 16
    // give 18.
    if (m_itemHeight > 0)
        return m_itemHeight;
    const int h = std::max({QFontMetrics(font()).height(), QFontMetrics(m_fontSelected.font).height(),
                            QFontMetrics(m_fontDisabled.font).height()});
    return h + 1;
}

void TOrb_listbox::SetItemHeight(int value)
{
    if (value != m_itemHeight) {
        // Negative heights become 0 and so switch back to the automatic height.
        m_itemHeight = std::max(0, value);
        scheduleDelayedItemsLayout();
        repaintList();
    }
}

// ---- columns -------------------------------------------------------------

QString TOrb_listbox::GetColValue(int index, int column) const
{
    if (!validIndex(index))
        return QString();
    return ColumnText::GetColValue(item(index)->text(), column, m_columnSeparator);
}

bool TOrb_listbox::SetColValue(int index, int column, const QString& value)
{
    if (!validIndex(index))
        return false;
    // The edit is made on a copy and written back only on success, so a refused change leaves the
    // line as it was.
    QString text = item(index)->text();
    if (!ColumnText::SetColValue(text, column, value, m_columnSeparator, m_disableString))
        return false;
    item(index)->setText(text);
    return true;
}

bool TOrb_listbox::SetColValue(int index, int column, int value)
{
    return SetColValue(index, column, QString::number(value));
}

bool TOrb_listbox::SetColValue(int index, int column, qint64 value)
{
    return SetColValue(index, column, QString::number(value));
}

bool TOrb_listbox::SetColValue(int index, int column, double value)
{
    // Written in the locale's number format so that the text can be read back by the same rules.
    return SetColValue(index, column, LocaleFormat::FloatToStr(value));
}

int TOrb_listbox::CountColumns(int row) const
{
    if (!validIndex(row))
        return 0;
    return ColumnText::CountColumns(item(row)->text(), m_columnSeparator);
}

int TOrb_listbox::Columns() const
{
    // An empty list, or a last line that counts no columns, gives the number of configured widths;
    // otherwise the line with the most columns decides.
    if (count() == 0 || CountColumns(count() - 1) == 0)
        return configuredColumns();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, CountColumns(i));
    return widest;
}

void TOrb_listbox::SetColumns(int value)
{
    const int old = configuredColumns();
    // Shrinking drops widths from the right and keeps the rest; growing appends the default width.
    // From widths 40, 60 a value of 4 gives 40, 60 and twice the default.
    if (value <= 0)
        m_columnWidths.clear();
    else if (value < old)
        m_columnWidths.resize(value);
    else
        while (configuredColumns() < value)
            m_columnWidths.append(m_columnDefaultWidth);
    if (configuredColumns() != old)
        repaintList();
}

void TOrb_listbox::FormatColumns(const QHeaderView* hdr)
{
    if (!hdr)
        return;
    // The header's sections replace all earlier widths, including those set through SetColWidth().
    // Sizes are taken by logical index, which stays the same when the user drags sections into
    // another order.
    m_columnWidths.clear();
    for (int i = 0; i < hdr->count(); ++i)
        m_columnWidths.append(hdr->sectionSize(i));
    scheduleDelayedItemsLayout();
    repaintList();
}

void TOrb_listbox::FitColumns(TOrb_headercontrol* hdr, std::initializer_list<int> columns) const
{
    if (!hdr)
        return;
    for (int column : columns) {
        QStringList texts;
        for (int i = 0; i < count(); ++i)
            texts << GetColValue(i, column);
        // The cells are offered twice because a line changes font when it is selected, and the
        // selected font is bold by default and so usually wider.
        hdr->WidenToFit(column, font(), texts);
        hdr->WidenToFit(column, m_fontSelected.font, texts);
    }
}

void TOrb_listbox::SetColumnElide(int column, Qt::TextElideMode mode)
{
    if (mode == Qt::ElideNone)
        m_columnElide.remove(column);
    else
        m_columnElide.insert(column, mode);
    scheduleDelayedItemsLayout();
    repaintList();
}

bool TOrb_listbox::SetColWidth(int column, int width)
{
    if (column < 0 || column >= configuredColumns())
        return false;
    if (m_columnWidths[column] != width) {
        m_columnWidths[column] = width;
        // The lines are as wide as the columns then: the scroll range follows.
        if (!m_columnElide.isEmpty())
            scheduleDelayedItemsLayout();
        repaintList();
    }
    return true;
}

int TOrb_listbox::GetColWidth(int column) const
{
    // -1 marks a column that has no configured width.
    if (column < 0 || column >= configuredColumns())
        return -1;
    return m_columnWidths.at(column);
}

void TOrb_listbox::RefreshWidths(int AExtraSpace)
{
    const QFontMetrics fm(font());
    int widestOfAll = 0;
    for (int c = 0; c < configuredColumns(); ++c) {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(GetColValue(i, c)));
        // The tab stop takes the widest cell of all columns, without the extra space. Widest cells
        // of 40 and 60 with 8 extra give widths 48 and 68 and a tab stop of 60.
        widestOfAll = std::max(widestOfAll, widest);
        m_columnWidths[c] = widest + AExtraSpace;
    }
    m_tabWidth = widestOfAll;
    scheduleDelayedItemsLayout();
    repaintList();
}

// ---- order ---------------------------------------------------------------

void TOrb_listbox::syncChecks() const
{
    // Check states are sized on demand: every reader and writer calls this first, so that a valid
    // row number is also a valid index into m_checks. New places start unchecked.
    if (m_checks.size() != count())
        m_checks.resize(count(), false);
}

void TOrb_listbox::exchangeSideEntries(int a, int b)
{
    // Both entries are read before either is removed, and the flags tell a missing entry from a
    // stored 0. With 40 at row 3 and nothing at row 2, the exchange leaves 40 at row 2 and nothing
    // at row 3.
    const bool hasA = m_progress.contains(a);
    const bool hasB = m_progress.contains(b);
    const double pa = m_progress.value(a);
    const double pb = m_progress.value(b);
    m_progress.remove(a);
    m_progress.remove(b);
    if (hasA)
        m_progress.insert(b, pa);
    if (hasB)
        m_progress.insert(a, pb);
    syncChecks();
    std::swap(m_checks[a], m_checks[b]);
}

// Position p receives the item that stood at order[p]; progress entries and
// check states travel with it.
void TOrb_listbox::applyOrder(const QVector<int>& order)
{
    // m_checks must cover every row before it is copied and indexed below.
    syncChecks();
    QStringList texts;
    texts.reserve(order.size());
    QMap<int, double> progress;
    QVector<bool> checks = m_checks;
    // Everything is gathered before any line is written, since writing in place would overwrite
    // texts still to be moved. Order 2, 0, 1 turns A, B, C into C, A, B.
    for (int p = 0; p < order.size(); ++p) {
        const int from = order.at(p);
        texts.append(item(from)->text());
        checks[p] = m_checks.at(from);
        if (m_progress.contains(from))
            progress.insert(p, m_progress.value(from));
    }
    for (auto it = m_progress.cbegin(); it != m_progress.cend(); ++it) {
        if (it.key() >= order.size())
            progress.insert(it.key(), it.value());
    }
    // The earlier setting is restored rather than forced on, so a caller who switched updates off
    // keeps them off.
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (int p = 0; p < order.size(); ++p) {
        // Only texts move between the items; the items, and with them the selection, stay at their
        // rows.
        if (order.at(p) != p)
            item(p)->setText(texts.at(p));
    }
    setUpdatesEnabled(updates);
    m_progress = progress;
    m_checks = checks;
}

void TOrb_listbox::SortByColumn(int col, bool ascending, bool AsDatetimeString)
{
    const int n = count();
    if (n < 2)
        return;
    // Keys are built once for each row, because the comparison runs many times and would otherwise
    // split the text each time.
    QVector<SortKey> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i)
        keys.append(MakeSortKey(GetColValue(i, col), AsDatetimeString));
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = CompareSortKeys(keys.at(a), keys.at(b));
        // Descending order turns the test round instead of reversing the result, so that rows with
        // equal keys keep their earlier order both ways.
        return ascending ? c < 0 : c > 0;
    });
    applyOrder(order);
}

void TOrb_listbox::QuickSort(int First, int Last)
{
    // Both ends are inclusive and are limited to the list: in a list of 4 lines, -5 and 100 sort
    // rows 0 to 3.
    First = std::max(First, 0);
    Last = std::min(Last, count() - 1);
    if (First >= Last)
        return;
    QVector<int> order(count());
    std::iota(order.begin(), order.end(), 0);
    // Only the chosen stretch is reordered; rows outside it keep their own number in order, which
    // applyOrder leaves alone. The whole line is compared, with case, not a single column.
    std::stable_sort(order.begin() + First, order.begin() + Last + 1, [this](int a, int b) {
        return QString::compare(item(a)->text(), item(b)->text(), Qt::CaseSensitive) < 0;
    });
    applyOrder(order);
}

bool TOrb_listbox::MoveItemUp(int pos)
{
    if (pos <= 0 || pos >= count())
        return false;
    // The neighbours trade texts and the items stay, so the selection remains at its row unless
    // the caller moves it.
    const QString above = item(pos - 1)->text();
    item(pos - 1)->setText(item(pos)->text());
    item(pos)->setText(above);
    exchangeSideEntries(pos, pos - 1);
    return true;
}

bool TOrb_listbox::MoveItemDown(int pos)
{
    // The last line has nothing below it, and in an empty list no position passes this test.
    if (pos < 0 || pos >= count() - 1)
        return false;
    const QString below = item(pos + 1)->text();
    item(pos + 1)->setText(item(pos)->text());
    item(pos)->setText(below);
    exchangeSideEntries(pos, pos + 1);
    return true;
}

// ---- find ----------------------------------------------------------------

int TOrb_listbox::FindText(const QString& TextToFind, int AStartFromIndex, bool AChangeIndex)
{
    if (AStartFromIndex < 0)
        return -1;
    for (int i = AStartFromIndex; i < count(); ++i) {
        if (FindTextFrom(TextToFind, item(i)->text(), false, 1) > 0) {
            // The position is remembered on a hit alone, so after a miss FindNext() and FindPrev()
            // still continue from the last line found.
            m_findPosition = i;
            if (AChangeIndex)
                SetItemIndex(i);
            return i;
        }
    }
    return -1;
}

int TOrb_listbox::FindNext(const QString& TextToFind, bool AChangeIndex)
{
    // Starts one line below the last hit, so the same line is not found twice in a row.
    return FindText(TextToFind, m_findPosition + 1, AChangeIndex);
}

int TOrb_listbox::FindPrev(const QString& TextToFind, bool AChangeIndex)
{
    // The limit to count() matters when lines were deleted since the last hit: with position 9 and
    // 5 lines left, the search starts at row 4.
    for (int i = std::min(m_findPosition, count()) - 1; i >= 0; --i) {
        if (FindTextFrom(TextToFind, item(i)->text(), false, 1) > 0) {
            m_findPosition = i;
            if (AChangeIndex)
                SetItemIndex(i);
            return i;
        }
    }
    return -1;
}

// ---- names and values ----------------------------------------------------

QString TOrb_listbox::GetItem(int index) const
{
    return validIndex(index) ? item(index)->text() : QString();
}

int TOrb_listbox::GetItemAsInt(int index) const
{
    return toIntOr0(GetItem(index));
}

qint64 TOrb_listbox::GetItemAsInt64(int AIndex) const
{
    return toInt64Or0(GetItem(AIndex));
}

double TOrb_listbox::GetItemAsFloat(int index) const
{
    return toFloatOr0(GetItem(index));
}

QString TOrb_listbox::GetName(int index) const
{
    if (!validIndex(index))
        return QString();
    QString text = item(index)->text();
    // The first equals sign divides name from value, so a=b=c has the name a and the value b=c.
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return QString();
    text.truncate(eq);
    // The mark of a disabled line is not part of its name: with a DisableString of -- the line
    // --host=10 is still found as host.
    if (!m_disableString.isEmpty() && text.startsWith(m_disableString))
        text.remove(0, m_disableString.size());
    return text;
}

int TOrb_listbox::GetNameIndex(const QString& Aname) const
{
    for (int i = 0; i < count(); ++i) {
        // A line without an equals sign also yields an empty name, so it is ruled out first;
        // searching for an empty name then finds only lines whose name really is empty, such as
        // =5. Of duplicate names the first wins.
        if (item(i)->text().contains(u'=') && GetName(i) == Aname)
            return i;
    }
    return -1;
}

int TOrb_listbox::GetNameAsInt(int index) const
{
    return toIntOr0(GetName(index));
}

int TOrb_listbox::GetNameAsInt64(int AIndex) const
{
    return toIntOr0(GetName(AIndex));
}

double TOrb_listbox::GetNameAsFloat(int index) const
{
    return toFloatOr0(GetName(index));
}

QString TOrb_listbox::valueText(int index) const
{
    if (!validIndex(index))
        return QString();
    const QString text = item(index)->text();
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QString() : text.mid(eq + 1);
}

QString TOrb_listbox::GetValue(int AIndex) const
{
    if (!validIndex(AIndex))
        return QString();
    return GetValue(GetName(AIndex));
}

QString TOrb_listbox::GetValue(const QString& AName) const
{
    // An unknown name gives index -1, which valueText() answers with an empty string; the numeric
    // variants by name turn that into 0.
    return valueText(GetNameIndex(AName));
}

int TOrb_listbox::GetValueAsInt(int index) const
{
    return toIntOr0(valueText(index));
}

int TOrb_listbox::GetValueAsInt(const QString& Aname) const
{
    return GetValueAsInt(GetNameIndex(Aname));
}

qint64 TOrb_listbox::GetValueAsInt64(int AIndex) const
{
    return toInt64Or0(valueText(AIndex));
}

qint64 TOrb_listbox::GetValueAsInt64(const QString& Aname) const
{
    return GetValueAsInt64(GetNameIndex(Aname));
}

double TOrb_listbox::GetValueAsFloat(int index) const
{
    return toFloatOr0(valueText(index));
}

double TOrb_listbox::GetValueAsFloat(const QString& Aname) const
{
    return GetValueAsFloat(GetNameIndex(Aname));
}

int TOrb_listbox::GetValueIndex(const QString& value) const
{
    for (int i = 0; i < count(); ++i) {
        // As with names, a line without an equals sign must not pass for one with an empty value.
        if (item(i)->text().contains(u'=') && valueText(i) == value)
            return i;
    }
    return -1;
}

int TOrb_listbox::GetValueIndex(qint64 value) const
{
    // Values are compared as text, so 7 finds a line ending in =7 but not one ending in =07.
    return GetValueIndex(QString::number(value));
}

int TOrb_listbox::GetValueIndex(double value) const
{
    return GetValueIndex(LocaleFormat::FloatToStr(value));
}

void TOrb_listbox::GetSelected(QStringList& List) const
{
    List.clear();
    for (int i = 0; i < count(); ++i) {
        if (item(i)->isSelected())
            List.append(item(i)->text());
    }
}

bool TOrb_listbox::IsDisabled(int ARowIndex) const
{
    // Every string starts with an empty one, so without the test for an empty DisableString all
    // lines would count as disabled.
    return validIndex(ARowIndex) && !m_disableString.isEmpty() && item(ARowIndex)->text().startsWith(m_disableString);
}

// ---- progress and check states -------------------------------------------

void TOrb_listbox::SetProgress(int item, double position)
{
    if (!validIndex(item))
        return;
    // Stored values stay within 0 to 100, and NaN becomes 0. That keeps -1 free as the answer for
    // a row without progress.
    m_progress.insert(item, std::isnan(position) ? 0.0 : qBound(0.0, position, 100.0));
    if (m_progressExists)
        repaintList();
}

double TOrb_listbox::GetProgress(int item) const
{
    if (!validIndex(item))
        return -1;
    return m_progress.value(item, -1);
}

void TOrb_listbox::DeleteProgress(int item)
{
    // An entry can be removed even when its row is gone, because the map is asked directly and the
    // row number is not checked.
    if (m_progress.remove(item) > 0 && m_progressExists)
        repaintList();
}

bool TOrb_listbox::Checked(int AIndex) const
{
    syncChecks();
    return validIndex(AIndex) && m_checks.at(AIndex);
}

void TOrb_listbox::Checked(int AIndex, bool ABoolean)
{
    syncChecks();
    if (validIndex(AIndex))
        m_checks[AIndex] = ABoolean;
}

// ---- export --------------------------------------------------------------

bool TOrb_listbox::ExportHtmlText(QString& s, const QStringList& Labels, const QString& AHeaderFont,
                                  const QString& AHeaderBack, const QString& ATableFont,
                                  const QString& ATableBack) const
{
    // Exports the raw item texts, so hidden parts and the mark of disabled lines are passed on as
    // they are stored.
    s = ColumnText::ExportHtml(Items(), m_columnSeparator, Labels, AHeaderFont, AHeaderBack, ATableFont, ATableBack);
    return true;
}

bool TOrb_listbox::ExportHtmlText(QString& s) const
{
    return ExportHtmlText(s, QStringList(), QStringLiteral("<font size=2 color=#ffffff>"), QStringLiteral("#333333"),
                          QStringLiteral("<font size=2 color=#000000>"), QStringLiteral("#ffffff"));
}

// ---- painting ------------------------------------------------------------

int TOrb_listbox::itemTextWidth(int index) const
{
    if (!validIndex(index))
        return 0;
    // The horizontal scroll range: the full text plus a letter, in the wider
    // of the two fonts a line is drawn in, and at least the configured columns.
    const QString text = item(index)->text() + u'w';
    const int textWidth = std::max(QFontMetrics(font()).horizontalAdvance(text),
                                   QFontMetrics(m_fontSelected.font).horizontalAdvance(text));
    const int columnsWidth = std::accumulate(m_columnWidths.cbegin(), m_columnWidths.cend(), 0);
    if (!m_columnElide.isEmpty())
        return columnsWidth;
    return std::max(textWidth, columnsWidth);
}

void TOrb_listbox::paintItem(QPainter* painter, const QRect& R, int index, bool selected)
{
    if (!validIndex(index))
        return;
    painter->save();

    QString t = item(index)->text();
    bool disabled = false;
    if (!m_disableString.isEmpty() && t.startsWith(m_disableString)) {
        t.remove(0, m_disableString.size());
        disabled = true;
    }
    if (!m_hideEndAfterString.isEmpty()) {
        const qsizetype at = t.indexOf(m_hideEndAfterString);
        if (at >= 0)
            t.truncate(at);
    }
    if (!m_hideBeginToString.isEmpty()) {
        const qsizetype at = t.indexOf(m_hideBeginToString);
        if (at >= 0)
            t.remove(0, at + m_hideBeginToString.size());
    }

    const QColor listBack = palette().color(QPalette::Base);
    QColor back = m_mouseIsOver ? m_mouseOverColor : listBack;
    TOrb_font look = m_mouseIsOver ? m_fontMouseOver : TOrb_font(font(), FontColor());
    painter->fillRect(R, back);
    if (selected) {
        look = m_fontSelected;
        painter->fillRect(R, m_lineColorSelected);
    } else {
        look.color = FontColor();
        if (m_lineColoring)
            painter->fillRect(R, (index % 2) ? m_lineColorOdd : m_lineColorEven);
    }

    if (!m_picture.isNull()) {
        const QRect source = R.intersected(m_picture.rect());
        if (!source.isEmpty())
            painter->drawPixmap(source.topLeft(), m_picture, source);
    }

    if (m_progressExists) {
        const double p = GetProgress(index);
        if (p > -1) {
            const int w = int(std::lround(R.width() / 100.0 * p));
            if (w > 0)
                painter->fillRect(QRect(R.left(), R.top(), w, std::max(1, R.height() - 1)), m_progressColor);
        }
    }

    if (disabled)
        look = m_fontDisabled;
    const QFontMetrics fm(look.font);
    m_visibleLinesCount = fm.height() < 1 ? 0 : height() / fm.height() + 1;

    painter->setFont(look.font);
    painter->setPen(look.color);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    if (m_tabWidth > 0)
        option.setTabStopDistance(m_tabWidth);
    const bool drawSeparators = m_columnSepColor != listBack;
    auto separatorLine = [&](int x) {
        if (!drawSeparators)
            return;
        painter->save();
        painter->setClipping(false);
        painter->setPen(QPen(m_columnSepColor, 1));
        painter->drawLine(R.left() + x - 1, R.top(), R.left() + x - 1, R.bottom());
        painter->restore();
    };

    int x = 0;
    int k = 0;
    for (;;) {
        const qsizetype at = m_columnSeparator.isEmpty() ? -1 : t.indexOf(m_columnSeparator);
        if (at < 0) {
            painter->drawText(QRectF(R.left() + x, R.top(), std::max(0, R.right() - R.left() - x + 1), R.height()), t,
                              option);
            separatorLine(x);
            break;
        }
        QString value = t.left(at);
        t.remove(0, at + m_columnSeparator.size());
        if (k < configuredColumns()) {
            const int w = m_columnWidths.at(k);
            if (const Qt::TextElideMode mode = m_columnElide.value(k, Qt::ElideNone); mode != Qt::ElideNone)
                value = fm.elidedText(value, mode, std::max(0, w - 3));
            painter->save();
            painter->setClipRect(QRect(R.left() + x, R.top(), std::max(0, w - 1), R.height()), Qt::IntersectClip);
            painter->drawText(QRectF(R.left() + x + 1, R.top(), std::max(0, w), R.height()), value, option);
            painter->restore();
            x += w;
        } else {
            // Values beyond the configured columns are not clipped to their pitch.
            painter->drawText(QRectF(R.left() + x, R.top(), 32767, R.height()), value, option);
            x += m_columnDefaultWidth;
        }
        separatorLine(x);
        ++k;
    }
    painter->restore();
}

// ---- events --------------------------------------------------------------

void TOrb_listbox::enterEvent(QEnterEvent* event)
{
    // The flag holds for the whole list, not for one line, hence the full repaint on enter and
    // leave.
    m_mouseIsOver = true;
    Q_EMIT OnMouseEnter();
    repaintList();
    QListWidget::enterEvent(event);
}

void TOrb_listbox::leaveEvent(QEvent* event)
{
    m_mouseIsOver = false;
    Q_EMIT OnMouseLeave();
    repaintList();
    QListWidget::leaveEvent(event);
}

void TOrb_listbox::wheelEvent(QWheelEvent* event)
{
    if (m_mouseMoveIndex) {
        const int delta = event->angleDelta().y();
        const int current = ItemIndex();
        // Each wheel event moves the selection by one line, whatever its delta, and stops at the
        // ends. With nothing selected the index is -1, so turning down selects row 0 and turning
        // up does nothing.
        if (delta < 0 && current < count() - 1)
            SetItemIndex(current + 1);
        else if (delta > 0 && current > 0)
            SetItemIndex(current - 1);
    }
    // The base class still gets the event, so the view scrolls as well.
    QListWidget::wheelEvent(event);
}

void TOrb_listbox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_showLinesAsHint) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // The hint shows the full stored text, which helps where a column cuts it; away from the
        // lines it is emptied so that no old hint remains.
        setToolTip(index.isValid() ? item(index.row())->text() : QString());
    }
    QListWidget::mouseMoveEvent(event);
}

void TOrb_listbox::changeEvent(QEvent* event)
{
    // The list's own font enters both line height and text width, so a new font needs a new layout
    // before the repaint.
    if (event->type() == QEvent::FontChange) {
        scheduleDelayedItemsLayout();
        repaintList();
    }
    QListWidget::changeEvent(event);
}
