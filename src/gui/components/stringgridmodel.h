#pragma once

// The cell texts of the string grid, row by row. Writes can be bracketed
// (BeginUpdate/EndUpdate) so that filling a table of thousands of rows
// reports one change instead of one per cell.
//
// A cell beyond the column count keeps its text and shows once the column
// count grows: the main window writes a refilled table's cells before its
// FormatColumns sets the columns. Rows hold at most kMaxColumns texts.

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

class TOrb_stringgridmodel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TOrb_stringgridmodel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setRowCount(int rows);
    void setColumnCount(int columns);

    const QString& cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    QStringList rowTexts(int row) const;
    void setRowTexts(int row, const QStringList& texts);
    void clearTexts();
    // Position p receives the row that stood at order[p].
    void reorderRows(const QList<int>& order);

    void beginUpdate();
    void endUpdate();

    static constexpr int kMaxColumns = 4096;

private:
    void emitAllChanged();

    QList<QStringList> m_rows;
    int m_columns = 0;
    int m_updateDepth = 0;
    bool m_changedWhileUpdating = false;
};
