#include "columnlistbox.h"

#include "common/columntext.h"
#include "common/localeformat.h"
#include "common/sorttext.h"
#include "common/textutils.h"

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
        return QSize(m_list->itemTextWidth(index.row()), m_list->ItemHeight());
    }

private:
    TOrb_listbox* m_list;
};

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
    return LocaleFormat::TryStrToFloat(text, v) ? v : 0;
}

} // namespace

TOrb_listbox::TOrb_listbox(QWidget* parent)
    : QListWidget(parent)
    , fColumnSeparator(ColumnText::defaultSeparator())
    , fDisableString(ColumnText::defaultDisableString())
    , fColumnSepColor(0, 128, 128)
    , fLineColorEven(Qt::white)
    , fLineColorOdd(204, 204, 204)
    , fLineColorSelected(Qt::yellow)
    , fMouseOverColor(Qt::white)
    , fProgressColor(0, 255, 0)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);

    QFont selected = font();
    selected.setBold(true);
    fFontSelected = TOrb_font(selected, Qt::black);
    QFont disabled = font();
    disabled.setItalic(true);
    fFontDisabled = TOrb_font(disabled, QColor(128, 128, 128));
    fFontMouseOver = TOrb_font(font(), FontColor());

    setItemDelegate(new ListBoxDelegate(this));
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (fCheckOnClick && item) {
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
    insertItem(qBound(0, index, count()), text);
}

void TOrb_listbox::SetItem(int index, const QString& text)
{
    if (validIndex(index))
        item(index)->setText(text);
}

void TOrb_listbox::DeleteItem(int index)
{
    if (validIndex(index))
        delete takeItem(index);
}

void TOrb_listbox::Clear()
{
    clear();
}

int TOrb_listbox::ItemIndex() const
{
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
        clearSelection();
        setCurrentRow(-1);
    }
}

// ---- properties ----------------------------------------------------------

void TOrb_listbox::repaintList()
{
    viewport()->update();
}

void TOrb_listbox::SetColumnSeparator(const QString& value)
{
    assignAndRepaint(fColumnSeparator, value);
}

void TOrb_listbox::SetDisableString(const QString& value)
{
    assignAndRepaint(fDisableString, value);
}

void TOrb_listbox::SetHideEndAfterString(const QString& value)
{
    assignAndRepaint(fHideEndAfterString, value);
}

void TOrb_listbox::SetHideBeginToString(const QString& value)
{
    assignAndRepaint(fHideBeginToString, value);
}

void TOrb_listbox::SetColumnDefaultWidth(int value)
{
    assignAndRepaint(fColumnDefaultWidth, value);
}

void TOrb_listbox::SetColumnSepColor(const QColor& value)
{
    assignAndRepaint(fColumnSepColor, value);
}

void TOrb_listbox::SetLineColoring(bool value)
{
    assignAndRepaint(fLineColoring, value);
}

void TOrb_listbox::SetLineColorEven(const QColor& value)
{
    assignAndRepaint(fLineColorEven, value);
}

void TOrb_listbox::SetLineColorOdd(const QColor& value)
{
    assignAndRepaint(fLineColorOdd, value);
}

void TOrb_listbox::SetLineColorSelected(const QColor& value)
{
    assignAndRepaint(fLineColorSelected, value);
}

void TOrb_listbox::SetFontSelected(const TOrb_font& value)
{
    if (value != fFontSelected) {
        fFontSelected = value;
        scheduleDelayedItemsLayout();
        repaintList();
    }
}

void TOrb_listbox::SetFontDisabled(const TOrb_font& value)
{
    if (value != fFontDisabled) {
        fFontDisabled = value;
        scheduleDelayedItemsLayout();
        repaintList();
    }
}

void TOrb_listbox::SetFontMouseOver(const TOrb_font& value)
{
    assignAndRepaint(fFontMouseOver, value);
}

void TOrb_listbox::SetChecklist(bool value)
{
    assignAndRepaint(fChecklist, value);
}

void TOrb_listbox::SetProgressExists(bool value)
{
    assignAndRepaint(fProgressExists, value);
}

void TOrb_listbox::SetProgressColor(const QColor& value)
{
    assignAndRepaint(fProgressColor, value);
}

void TOrb_listbox::SetPicture(const QPixmap& value)
{
    fPicture = value.copy();
    repaintList();
}

int TOrb_listbox::ItemHeight() const
{
    if (fItemHeight > 0)
        return fItemHeight;
    const int h = std::max({QFontMetrics(font()).height(), QFontMetrics(fFontSelected.font).height(),
                            QFontMetrics(fFontDisabled.font).height()});
    return h + 1;
}

void TOrb_listbox::SetItemHeight(int value)
{
    if (value != fItemHeight) {
        fItemHeight = std::max(0, value);
        scheduleDelayedItemsLayout();
        repaintList();
    }
}

// ---- columns -------------------------------------------------------------

QString TOrb_listbox::GetColValue(int index, int column) const
{
    if (!validIndex(index))
        return QString();
    return ColumnText::GetColValue(item(index)->text(), column, fColumnSeparator);
}

bool TOrb_listbox::SetColValue(int index, int column, const QString& value)
{
    if (!validIndex(index))
        return false;
    QString text = item(index)->text();
    if (!ColumnText::SetColValue(text, column, value, fColumnSeparator, fDisableString))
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
    return SetColValue(index, column, LocaleFormat::FloatToStr(value));
}

int TOrb_listbox::CountColumns(int row) const
{
    if (!validIndex(row))
        return 0;
    return ColumnText::CountColumns(item(row)->text(), fColumnSeparator);
}

int TOrb_listbox::Columns() const
{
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
    if (value <= 0)
        fColumnWidths.clear();
    else if (value < old)
        fColumnWidths.resize(value);
    else
        while (configuredColumns() < value)
            fColumnWidths.append(fColumnDefaultWidth);
    if (configuredColumns() != old)
        repaintList();
}

void TOrb_listbox::FormatColumns(const QHeaderView* hdr)
{
    if (!hdr)
        return;
    fColumnWidths.clear();
    for (int i = 0; i < hdr->count(); ++i)
        fColumnWidths.append(hdr->sectionSize(i));
    scheduleDelayedItemsLayout();
    repaintList();
}

bool TOrb_listbox::SetColWidth(int column, int width)
{
    if (column < 0 || column >= configuredColumns())
        return false;
    if (fColumnWidths[column] != width) {
        fColumnWidths[column] = width;
        repaintList();
    }
    return true;
}

int TOrb_listbox::GetColWidth(int column) const
{
    if (column < 0 || column >= configuredColumns())
        return -1;
    return fColumnWidths.at(column);
}

void TOrb_listbox::RefreshWidths(int AExtraSpace)
{
    const QFontMetrics fm(font());
    int widestOfAll = 0;
    for (int c = 0; c < configuredColumns(); ++c) {
        int widest = 0;
        for (int i = 0; i < count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(GetColValue(i, c)));
        widestOfAll = std::max(widestOfAll, widest);
        fColumnWidths[c] = widest + AExtraSpace;
    }
    fTabWidth = widestOfAll;
    scheduleDelayedItemsLayout();
    repaintList();
}

// ---- order ---------------------------------------------------------------

void TOrb_listbox::syncChecks() const
{
    if (fChecks.size() != count())
        fChecks.resize(count(), false);
}

void TOrb_listbox::exchangeSideEntries(int a, int b)
{
    const bool hasA = fProgress.contains(a);
    const bool hasB = fProgress.contains(b);
    const double pa = fProgress.value(a);
    const double pb = fProgress.value(b);
    fProgress.remove(a);
    fProgress.remove(b);
    if (hasA)
        fProgress.insert(b, pa);
    if (hasB)
        fProgress.insert(a, pb);
    syncChecks();
    std::swap(fChecks[a], fChecks[b]);
}

// Position p receives the item that stood at order[p]; progress entries and
// check states travel with it.
void TOrb_listbox::applyOrder(const QVector<int>& order)
{
    syncChecks();
    QStringList texts;
    texts.reserve(order.size());
    QMap<int, double> progress;
    QVector<bool> checks = fChecks;
    for (int p = 0; p < order.size(); ++p) {
        const int from = order.at(p);
        texts.append(item(from)->text());
        checks[p] = fChecks.at(from);
        if (fProgress.contains(from))
            progress.insert(p, fProgress.value(from));
    }
    for (auto it = fProgress.cbegin(); it != fProgress.cend(); ++it) {
        if (it.key() >= order.size())
            progress.insert(it.key(), it.value());
    }
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (int p = 0; p < order.size(); ++p) {
        if (order.at(p) != p)
            item(p)->setText(texts.at(p));
    }
    setUpdatesEnabled(updates);
    fProgress = progress;
    fChecks = checks;
}

void TOrb_listbox::SortByColumn(int col, bool ascending, bool AsDatetimeString)
{
    const int n = count();
    if (n < 2)
        return;
    QVector<SortKey> keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i)
        keys.append(MakeSortKey(GetColValue(i, col), AsDatetimeString));
    QVector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = CompareSortKeys(keys.at(a), keys.at(b));
        return ascending ? c < 0 : c > 0;
    });
    applyOrder(order);
}

void TOrb_listbox::QuickSort(int First, int Last)
{
    First = std::max(First, 0);
    Last = std::min(Last, count() - 1);
    if (First >= Last)
        return;
    QVector<int> order(count());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin() + First, order.begin() + Last + 1, [this](int a, int b) {
        return QString::compare(item(a)->text(), item(b)->text(), Qt::CaseSensitive) < 0;
    });
    applyOrder(order);
}

bool TOrb_listbox::MoveItemUp(int pos)
{
    if (pos <= 0 || pos >= count())
        return false;
    const QString above = item(pos - 1)->text();
    item(pos - 1)->setText(item(pos)->text());
    item(pos)->setText(above);
    exchangeSideEntries(pos, pos - 1);
    return true;
}

bool TOrb_listbox::MoveItemDown(int pos)
{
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
            fFindPosition = i;
            if (AChangeIndex)
                SetItemIndex(i);
            return i;
        }
    }
    return -1;
}

int TOrb_listbox::FindNext(const QString& TextToFind, bool AChangeIndex)
{
    return FindText(TextToFind, fFindPosition + 1, AChangeIndex);
}

int TOrb_listbox::FindPrev(const QString& TextToFind, bool AChangeIndex)
{
    for (int i = std::min(fFindPosition, count()) - 1; i >= 0; --i) {
        if (FindTextFrom(TextToFind, item(i)->text(), false, 1) > 0) {
            fFindPosition = i;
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
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return QString();
    text.truncate(eq);
    if (!fDisableString.isEmpty() && text.startsWith(fDisableString))
        text.remove(0, fDisableString.size());
    return text;
}

int TOrb_listbox::GetNameIndex(const QString& Aname) const
{
    for (int i = 0; i < count(); ++i) {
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
        if (item(i)->text().contains(u'=') && valueText(i) == value)
            return i;
    }
    return -1;
}

int TOrb_listbox::GetValueIndex(qint64 value) const
{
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
    return validIndex(ARowIndex) && !fDisableString.isEmpty() && item(ARowIndex)->text().startsWith(fDisableString);
}

// ---- progress and check states -------------------------------------------

void TOrb_listbox::SetProgress(int item, double position)
{
    if (!validIndex(item))
        return;
    fProgress.insert(item, std::isnan(position) ? 0.0 : qBound(0.0, position, 100.0));
    if (fProgressExists)
        repaintList();
}

double TOrb_listbox::GetProgress(int item) const
{
    if (!validIndex(item))
        return -1;
    return fProgress.value(item, -1);
}

void TOrb_listbox::DeleteProgress(int item)
{
    if (fProgress.remove(item) > 0 && fProgressExists)
        repaintList();
}

bool TOrb_listbox::Checked(int AIndex) const
{
    syncChecks();
    return validIndex(AIndex) && fChecks.at(AIndex);
}

void TOrb_listbox::Checked(int AIndex, bool ABoolean)
{
    syncChecks();
    if (validIndex(AIndex))
        fChecks[AIndex] = ABoolean;
}

// ---- export --------------------------------------------------------------

bool TOrb_listbox::ExportHtmlText(QString& s, const QStringList& Labels, const QString& AHeaderFont,
                                  const QString& AHeaderBack, const QString& ATableFont,
                                  const QString& ATableBack) const
{
    s = ColumnText::ExportHtml(Items(), fColumnSeparator, Labels, AHeaderFont, AHeaderBack, ATableFont, ATableBack);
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
                                   QFontMetrics(fFontSelected.font).horizontalAdvance(text));
    const int columnsWidth = std::accumulate(fColumnWidths.cbegin(), fColumnWidths.cend(), 0);
    return std::max(textWidth, columnsWidth);
}

void TOrb_listbox::paintItem(QPainter* painter, const QRect& R, int index, bool selected)
{
    if (!validIndex(index))
        return;
    painter->save();

    QString t = item(index)->text();
    bool disabled = false;
    if (!fDisableString.isEmpty() && t.startsWith(fDisableString)) {
        t.remove(0, fDisableString.size());
        disabled = true;
    }
    if (!fHideEndAfterString.isEmpty()) {
        const qsizetype at = t.indexOf(fHideEndAfterString);
        if (at >= 0)
            t.truncate(at);
    }
    if (!fHideBeginToString.isEmpty()) {
        const qsizetype at = t.indexOf(fHideBeginToString);
        if (at >= 0)
            t.remove(0, at + fHideBeginToString.size());
    }

    const QColor listBack = palette().color(QPalette::Base);
    QColor back = fMouseIsOver ? fMouseOverColor : listBack;
    TOrb_font look = fMouseIsOver ? fFontMouseOver : TOrb_font(font(), FontColor());
    painter->fillRect(R, back);
    if (selected) {
        look = fFontSelected;
        painter->fillRect(R, fLineColorSelected);
    } else {
        look.color = FontColor();
        if (fLineColoring)
            painter->fillRect(R, (index % 2) ? fLineColorOdd : fLineColorEven);
    }

    if (!fPicture.isNull()) {
        const QRect source = R.intersected(fPicture.rect());
        if (!source.isEmpty())
            painter->drawPixmap(source.topLeft(), fPicture, source);
    }

    if (fProgressExists) {
        const double p = GetProgress(index);
        if (p > -1) {
            const int w = int(std::lround(R.width() / 100.0 * p));
            if (w > 0)
                painter->fillRect(QRect(R.left(), R.top(), w, std::max(1, R.height() - 1)), fProgressColor);
        }
    }

    if (disabled)
        look = fFontDisabled;
    const QFontMetrics fm(look.font);
    fVisibleLinesCount = fm.height() < 1 ? 0 : height() / fm.height() + 1;

    painter->setFont(look.font);
    painter->setPen(look.color);
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::NoWrap);
    if (fTabWidth > 0)
        option.setTabStopDistance(fTabWidth);
    const bool drawSeparators = fColumnSepColor != listBack;
    auto separatorLine = [&](int x) {
        if (!drawSeparators)
            return;
        painter->save();
        painter->setClipping(false);
        painter->setPen(QPen(fColumnSepColor, 1));
        painter->drawLine(R.left() + x - 1, R.top(), R.left() + x - 1, R.bottom());
        painter->restore();
    };

    int x = 0;
    int k = 0;
    for (;;) {
        const qsizetype at = fColumnSeparator.isEmpty() ? -1 : t.indexOf(fColumnSeparator);
        if (at < 0) {
            painter->drawText(QRectF(R.left() + x, R.top(), std::max(0, R.right() - R.left() - x + 1), R.height()), t,
                              option);
            separatorLine(x);
            break;
        }
        const QString value = t.left(at);
        t.remove(0, at + fColumnSeparator.size());
        if (k < configuredColumns()) {
            const int w = fColumnWidths.at(k);
            painter->save();
            painter->setClipRect(QRect(R.left() + x, R.top(), std::max(0, w - 1), R.height()), Qt::IntersectClip);
            painter->drawText(QRectF(R.left() + x + 1, R.top(), std::max(0, w), R.height()), value, option);
            painter->restore();
            x += w;
        } else {
            // Values beyond the configured columns are not clipped to their pitch.
            painter->drawText(QRectF(R.left() + x, R.top(), 32767, R.height()), value, option);
            x += fColumnDefaultWidth;
        }
        separatorLine(x);
        ++k;
    }
    painter->restore();
}

// ---- events --------------------------------------------------------------

void TOrb_listbox::enterEvent(QEnterEvent* event)
{
    fMouseIsOver = true;
    Q_EMIT OnMouseEnter();
    repaintList();
    QListWidget::enterEvent(event);
}

void TOrb_listbox::leaveEvent(QEvent* event)
{
    fMouseIsOver = false;
    Q_EMIT OnMouseLeave();
    repaintList();
    QListWidget::leaveEvent(event);
}

void TOrb_listbox::wheelEvent(QWheelEvent* event)
{
    if (fMouseMoveIndex) {
        const int delta = event->angleDelta().y();
        const int current = ItemIndex();
        if (delta < 0 && current < count() - 1)
            SetItemIndex(current + 1);
        else if (delta > 0 && current > 0)
            SetItemIndex(current - 1);
    }
    QListWidget::wheelEvent(event);
}

void TOrb_listbox::mouseMoveEvent(QMouseEvent* event)
{
    if (fShowLinesAsHint) {
        const QModelIndex index = indexAt(event->position().toPoint());
        setToolTip(index.isValid() ? item(index.row())->text() : QString());
    }
    QListWidget::mouseMoveEvent(event);
}

void TOrb_listbox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        scheduleDelayedItemsLayout();
        repaintList();
    }
    QListWidget::changeEvent(event);
}
