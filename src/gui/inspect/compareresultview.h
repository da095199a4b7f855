#pragma once

// The result list of the comparison window as a model and a view, so that
// two files of 100,000 lines cost a vector of steps rather than a widget
// item per line. Each row shows one result line in two columns (first file,
// second file) whose widths come from the header above; lines only one file
// holds are drawn in red bold, and within a changed pair of lines the
// characters that differ are marked.

#include "inspect/filecomparison.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>

class QHeaderView;

class CompareResultModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setComparison(FileComparison comparison);
    void clear();
    const FileComparison& comparison() const { return m_comparison; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display text is the list item ("t||t||", or the marker and one side).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isMarked(int row) const { return !m_comparison.outcome.steps.at(row).isCommon(); }
    // The text of column 0 (first file) or 1 (second file); a common line
    // shows the first file's text in both.
    QString columnText(int row, int column) const;
    // The differing characters of a row in a changed pair; empty otherwise.
    const CharRanges& changedCharacters(int row) const;

private:
    FileComparison m_comparison;
    QVector<int> m_partner;
    mutable QHash<int, CharRanges> m_ranges;
};

class CompareResultView : public QListView
{
    Q_OBJECT

public:
    explicit CompareResultView(QWidget* parent = nullptr);

    void setResultModel(CompareResultModel* model);
    CompareResultModel* resultModel() const { return m_model; }
    // Column widths follow this header's sections.
    void followHeader(QHeaderView* header);
    int columnWidth(int column) const;

private:
    CompareResultModel* m_model = nullptr;
    QHeaderView* m_header = nullptr;
};
