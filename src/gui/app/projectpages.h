#pragma once

// The main window's four pages: the revision and release tables (each a
// header over a multiline grid, newest record on top) and the Notes and
// Todo memos.

#include "components/pagecontrol.h"

class TOrb_headercontrol;
class TOrb_memo;
class TOrb_stringgrid;
struct tprojectrecord;

class ProjectPages : public TOrb_PageControl
{
    Q_OBJECT

public:
    explicit ProjectPages(QWidget* parent = nullptr);

    // Refills both tables from the records; the rows given stay selected
    // when they still exist. Returns the rows kept (-1 for none).
    std::pair<int, int> showRecords(const tprojectrecord& project, int revisionRow, int releaseRow);
    // Shows a page and selects a row of its table (-1: none).
    void showRow(int page, int row);
    // The grids' font size in points.
    void setTableFontSize(int points);
    // A section's width to keep in the layout: what the person gave it, not
    // what the table shows for want of room.
    int widthToKeep(const TOrb_headercontrol* header, int section) const;

    TOrb_headercontrol* revisionHeader() const { return m_revisionHeader; }
    TOrb_headercontrol* releaseHeader() const { return m_releaseHeader; }
    TOrb_stringgrid* revisionGrid() const { return m_revisionGrid; }
    TOrb_stringgrid* releaseGrid() const { return m_releaseGrid; }
    TOrb_memo* notes() const { return m_notes; }
    TOrb_memo* todo() const { return m_todo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeTable(const QString& name, const QList<QPair<QString, int>>& columns, TOrb_headercontrol*& header,
                       TOrb_stringgrid*& grid);
    TOrb_memo* makeMemo(const QString& name);
    void fitShortColumns();
    void fitToRoom();

    TOrb_headercontrol* m_revisionHeader = nullptr;
    TOrb_headercontrol* m_releaseHeader = nullptr;
    TOrb_stringgrid* m_revisionGrid = nullptr;
    TOrb_stringgrid* m_releaseGrid = nullptr;
    TOrb_memo* m_notes = nullptr;
    TOrb_memo* m_todo = nullptr;
    bool m_fitting = false;
};
