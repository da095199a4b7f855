/*
 * Stores the texts as a list of rows whose lengths may differ from the column count; reads past a
 * row's end give an empty text, and positions out of range are ignored. Changes in the row or
 * column count reach the views at once through Qt's begin/end calls. Text changes go out as
 * dataChanged unless an update bracket is open: then a flag is set, and closing the outermost
 * bracket reports the whole table once.
 */
#include "stringgridmodel.h"

namespace {
// cell returns a reference, so its empty answer needs an object that outlives the call.
const QString kEmpty;
}

TOrb_stringgridmodel::TOrb_stringgridmodel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int TOrb_stringgridmodel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TOrb_stringgridmodel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant TOrb_stringgridmodel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return cell(index.column(), index.row());
}

void TOrb_stringgridmodel::setRowCount(int rows)
{
    rows = std::max(0, rows);
    const int old = int(m_rows.size());
    if (rows > old) {
        // Qt wants the inclusive range before the list changes: going from 3 to 5 rows announces 3
        // to 4.
        beginInsertRows(QModelIndex(), old, rows - 1);
        m_rows.resize(rows);
        endInsertRows();
    } else if (rows < old) {
        beginRemoveRows(QModelIndex(), rows, old - 1);
        m_rows.resize(rows);
        endRemoveRows();
    }
}

void TOrb_stringgridmodel::setColumnCount(int columns)
{
    columns = std::max(0, columns);
    const int old = m_columns;
    if (columns > old)
        beginInsertColumns(QModelIndex(), old, columns - 1);
    else if (columns < old)
        beginRemoveColumns(QModelIndex(), columns, old - 1);
    else
        return;
    // Texts of columns that go away are kept for when they come back.
    m_columns = columns;
    if (columns > old)
        endInsertColumns();
    else
        endRemoveColumns();
}

const QString& TOrb_stringgridmodel::cell(int column, int row) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns)
        return kEmpty;
    const QStringList& texts = m_rows.at(row);
    return column < texts.size() ? texts.at(column) : kEmpty;
}

void TOrb_stringgridmodel::setCell(int column, int row, const QString& text)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= kMaxColumns)
        return;
    QStringList& texts = m_rows[row];
    if (column >= texts.size()) {
        // Reading past the stored end already gives an empty text, so nothing needs storing. A
        // non-empty text for column 5 of a two-text row extends it to six.
        if (text.isEmpty())
            return;
        texts.resize(column + 1);
    }
    QString& target = texts[column];
    if (target == text)
        return;
    target = text;
    // A text beyond the column count has no valid index to report; the column insertion announces
    // it later.
    if (column >= m_columns)
        return;
    if (m_updateDepth > 0) {
        m_changedWhileUpdating = true;
        return;
    }
    const QModelIndex at = index(row, column);
    Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
}

QStringList TOrb_stringgridmodel::rowTexts(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return QStringList();
    QStringList texts = m_rows.at(row);
    // Pads or cuts the copy to the column count, so texts kept for absent columns are not
    // returned.
    texts.resize(m_columns);
    return texts;
}

void TOrb_stringgridmodel::setRowTexts(int row, const QStringList& texts)
{
    if (row < 0 || row >= m_rows.size())
        return;
    QStringList& target = m_rows[row];
    target = texts.mid(0, kMaxColumns);
    if (m_updateDepth > 0) {
        m_changedWhileUpdating = true;
        return;
    }
    if (m_columns > 0)
        Q_EMIT dataChanged(index(row, 0), index(row, m_columns - 1), {Qt::DisplayRole});
}

void TOrb_stringgridmodel::clearTexts()
{
    for (QStringList& row : m_rows) {
        for (QString& text : row)
            text.clear();
    }
    emitAllChanged();
}

void TOrb_stringgridmodel::reorderRows(const QList<int>& order)
{
    if (order.size() != m_rows.size())
        return;
    QList<QStringList> sorted;
    sorted.reserve(m_rows.size());
    // Rows are moved out, so order must name each row exactly once: {2, 0, 1} puts former row 2
    // first. The views see changed texts, not moved rows, so a selection stays at its position.
    for (int from : order)
        sorted.append(std::move(m_rows[from]));
    m_rows = std::move(sorted);
    emitAllChanged();
}

void TOrb_stringgridmodel::beginUpdate()
{
    ++m_updateDepth;
}

void TOrb_stringgridmodel::endUpdate()
{
    // A surplus call is ignored at depth 0, and closing an inner bracket keeps the report pending.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    if (m_changedWhileUpdating) {
        m_changedWhileUpdating = false;
        emitAllChanged();
    }
}

void TOrb_stringgridmodel::emitAllChanged()
{
    if (m_updateDepth > 0) {
        m_changedWhileUpdating = true;
        return;
    }
    if (!m_rows.isEmpty() && m_columns > 0)
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_columns - 1), {Qt::DisplayRole});
}
