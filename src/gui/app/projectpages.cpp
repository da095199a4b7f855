#include "projectpages.h"

#include "app/mainfonts.h"
#include "app/mainview.h"
#include "components/headercontrol.h"
#include "components/memo.h"
#include "components/stringgrid.h"
#include "model/projectrecords.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariant>

namespace {

const char* const kDescriptionWanted = "vellumDescriptionWanted";

struct FlagGuard
{
    explicit FlagGuard(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;
    bool& m_flag;
};

} // namespace

ProjectPages::ProjectPages(QWidget* parent)
    : TOrb_PageControl(parent)
{
    setObjectName(QStringLiteral("pageControl"));
    setDocumentMode(false);
    SetFontActive(TOrb_font(TahomaFont(font()), Qt::white));
    QFont highlight = TahomaFont(font());
    highlight.setBold(true);
    SetFontHighlight(TOrb_font(highlight, Qt::black));
    SetColorActive(Qt::black);
    SetColorHighlight(QColor(240, 240, 240));

    // The order of the addTab calls fixes the page numbers showRow works with: 0 revisions, 1
    // releases, 2 notes, 3 to-do.
    addTab(makeTable(QStringLiteral("Revisions"),
                     {{QStringLiteral("Date"), 125},
                      {QStringLiteral("Revision"), 90},
                      {QStringLiteral("By"), 125},
                      {QStringLiteral("Description"), 370},
                      {QStringLiteral("Notes"), 220}},
                     m_revisionHeader, m_revisionGrid),
           QStringLiteral("Revisions"));
    addTab(makeTable(QStringLiteral("Releases"),
                     {{QStringLiteral("Date"), 125},
                      {QStringLiteral("Release"), 90},
                      {QStringLiteral("Revision"), 90},
                      {QStringLiteral("By"), 125},
                      {QStringLiteral("Description"), 350},
                      {QStringLiteral("Notes"), 220}},
                     m_releaseHeader, m_releaseGrid),
           QStringLiteral("Releases"));
    m_notes = makeMemo(QStringLiteral("memoNotes"));
    m_todo = makeMemo(QStringLiteral("memoTodo"));
    addTab(m_notes, QStringLiteral("Notes"));
    addTab(m_todo, QStringLiteral("Todo"));
}

QWidget* ProjectPages::makeTable(const QString& name, const QList<QPair<QString, int>>& columns,
                                 TOrb_headercontrol*& header, TOrb_stringgrid*& grid)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("page") + name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header = new TOrb_headercontrol(page);
    header->setObjectName(QStringLiteral("header") + name);
    for (const auto& c : columns)
        header->AddSection(c.first, c.second);
    header->setFixedHeight(header->fontMetrics().height() + 8);
    grid = new TOrb_stringgrid(page);
    grid->setObjectName(QStringLiteral("grid") + name);
    grid->SetFixedRows(0);
    grid->SetFixedCols(0);
    grid->SetDefaultRowHeight(24);
    grid->SetOptions(TOrb_stringgrid::goFixedVertLine | TOrb_stringgrid::goFixedHorzLine | TOrb_stringgrid::goHorzLine
                     | TOrb_stringgrid::goRangeSelect | TOrb_stringgrid::goRowSelect
                     | TOrb_stringgrid::goThumbTracking);
    QFont gridFont = VerdanaFont(grid->font());
    gridFont.setPixelSize(11);
    grid->setFont(gridFont);
    grid->setFrameShape(QFrame::NoFrame);
    grid->SetMultilineCells(true);
    grid->SetWordWrap(true);
    grid->SetFontFixed(palette().color(QPalette::WindowText));
    // The selected rows decide which commands and icons are offered, so they
    // must stand out from the others: yellow on navy, as in the program's
    // lists, the current cell included (the whole row is the selection).
    grid->SetFontFocused(QColor(255, 255, 0));
    grid->SetFontSelected(QColor(255, 255, 0));
    grid->SetColorFocused(QColor(0, 0, 128));
    grid->SetColorSelected(QColor(0, 0, 128));
    grid->SetVerAlign(TOrb_stringgrid::taAlignTop);
    grid->SetHorAlign(TOrb_stringgrid::taLeftJustify);
    grid->SetColCount(int(columns.size()));
    grid->SetRowCount(1);
    header->FollowScrollBar(grid->horizontalScrollBar());
    TOrb_stringgrid* target = grid;
    TOrb_headercontrol* source = header;
    connect(header, &QHeaderView::sectionResized, grid, [source, target]() { target->FormatColumns(source); });
    // The width the person (or the stored layout) gave Description; the
    // table shows less of it only while there is no room.
    header->setProperty(kDescriptionWanted, header->sectionSize(header->count() - 2));
    connect(header, &QHeaderView::sectionResized, this, [this, source](int section, int, int width) {
        if (!m_fitting && section == source->count() - 2)
            source->setProperty(kDescriptionWanted, width);
    });
    grid->viewport()->installEventFilter(this);
    layout->addWidget(header);
    layout->addWidget(grid, 1);
    grid->FormatColumns(header);
    return page;
}

TOrb_memo* ProjectPages::makeMemo(const QString& name)
{
    auto* memo = new TOrb_memo(this);
    memo->setObjectName(name);
    memo->SetMaxLines(0);
    // With the hover colour equal to the memo's own, the background does not change under the
    // mouse.
    memo->SetMouseOverColor(memo->Color());
    memo->setFrameShape(QFrame::NoFrame);
    return memo;
}

std::pair<int, int> ProjectPages::showRecords(const tprojectrecord& project, int revisionRow, int releaseRow)
{
    const bool listed = IsProjectOpen(project) && !project.revision.isEmpty();
    const qsizetype revisions = listed ? project.revision.size() : 0;
    const qsizetype releases = listed ? project.release.size() : 0;

    const TOrb_stringgrid::TGridRect revisionRange = m_revisionGrid->Selection();
    const TOrb_stringgrid::TGridRect releaseRange = m_releaseGrid->Selection();

    auto fill = [](TOrb_stringgrid* grid, TOrb_headercontrol* header, qsizetype count, auto rowTexts) {
        grid->BeginUpdate();
        grid->Clear(true);
        grid->SetColCount(header->count());
        // A table without records keeps one empty row, as the grid always has one.
        grid->SetRowCount(int(std::max<qsizetype>(1, count)));
        for (qsizetype r = 0; r < count; ++r)
            grid->SetRowTexts(int(r), rowTexts(count - 1 - r));
        grid->EndUpdate();
        grid->FormatColumns(header);
    };
    fill(m_revisionGrid, m_revisionHeader, revisions,
         [&project](qsizetype i) { return RevisionRowTexts(project.revision.at(i)); });
    fill(m_releaseGrid, m_releaseHeader, releases,
         [&project](qsizetype i) { return ReleaseRowTexts(project.release.at(i)); });
    fitShortColumns();

    // Without a row of its own choosing the person sees the newest record
    // selected, and the commands and icons that go with it.
    const int keptRevision = revisionRow >= 0 && revisionRow < revisions ? revisionRow : revisions > 0 ? 0 : -1;
    const int keptRelease = releaseRow >= 0 && releaseRow < releases ? releaseRow : releases > 0 ? 0 : -1;
    if (keptRevision >= 0)
        m_revisionGrid->SetRow(keptRevision);
    if (keptRelease >= 0)
        m_releaseGrid->SetRow(keptRelease);
    // A range of rows stays selected too (Sum Hours, Copy and Send eMail
    // work on it after the box of the previous command closed), the
    // current row untouched.
    auto reselect = [](TOrb_stringgrid* grid, const TOrb_stringgrid::TGridRect& range, qsizetype count) {
        if (range.Top >= range.Bottom || range.Bottom >= count)
            return;
        grid->selectionModel()->select(QItemSelection(grid->model()->index(range.Top, 0),
                                                      grid->model()->index(range.Bottom, grid->ColCount() - 1)),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    reselect(m_revisionGrid, revisionRange, revisions);
    reselect(m_releaseGrid, releaseRange, releases);
    return {keptRevision, keptRelease};
}

// Dates, names and users are one line each: their columns take the width of
// their longest text rather than cut or run into the next column.
void ProjectPages::fitShortColumns()
{
    const auto fit = [](TOrb_headercontrol* header, TOrb_stringgrid* grid, std::initializer_list<int> columns) {
        for (int column : columns) {
            QStringList texts;
            for (int row = 0; row < grid->RowCount(); ++row)
                texts << grid->Cells(column, row);
            header->WidenToFit(column, grid->font(), texts);
        }
    };
    fit(m_revisionHeader, m_revisionGrid, {0, 1, 2});
    fit(m_releaseHeader, m_releaseGrid, {0, 1, 2, 3});
    fitToRoom();
}

// Columns wider together than the table yield in the Description column,
// the one that wraps, so that Notes (the last) is not cut while there is
// room; with more room it comes back to the width the person gave it.
void ProjectPages::fitToRoom()
{
    constexpr int kDescriptionMinimum = 140;
    const FlagGuard fitting(m_fitting);
    for (auto [header, grid] :
         {std::pair{m_revisionHeader, m_revisionGrid}, std::pair{m_releaseHeader, m_releaseGrid}}) {
        // Description comes just before Notes in both tables.
        const int column = header->count() - 2;
        const int room = grid->viewport()->width();
        if (column < 0 || room <= 0)
            continue;
        const int wanted = header->property(kDescriptionWanted).toInt();
        const int others = header->length() - header->sectionSize(column);
        const int width = std::min(wanted, std::max(kDescriptionMinimum, room - others));
        if (wanted > 0 && width != header->sectionSize(column))
            header->resizeSection(column, width);
    }
}

int ProjectPages::widthToKeep(const TOrb_headercontrol* header, int section) const
{
    const int wanted = header->property(kDescriptionWanted).toInt();
    return section == header->count() - 2 && wanted > 0 ? wanted : header->sectionSize(section);
}

bool ProjectPages::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize
        && (watched == m_revisionGrid->viewport() || watched == m_releaseGrid->viewport()))
        fitToRoom();
    return TOrb_PageControl::eventFilter(watched, event);
}

// Opens a tab and, for the two tables, makes a row current and scrolls to it. The page is held to
// 0 to 3, so 7 opens the to-do tab; a negative row, or a memo page, only switches tabs.
void ProjectPages::showRow(int page, int row)
{
    setCurrentIndex(qBound(0, page, 3));
    TOrb_stringgrid* grid = page == 0 ? m_revisionGrid : page == 1 ? m_releaseGrid : nullptr;
    if (!grid || row < 0)
        return;
    grid->SetRow(row);
    grid->scrollTo(grid->model()->index(row, 0));
}

void ProjectPages::setTableFontSize(int points)
{
    for (TOrb_stringgrid* grid : {m_revisionGrid, m_releaseGrid}) {
        QFont f = grid->font();
        // A point size replaces the pixel size set when the table was made, as a QFont holds only
        // one of the two.
        f.setPointSize(points);
        grid->setFont(f);
        grid->viewport()->update();
    }
    // Text widths change with the font, so the short columns are measured again.
    fitShortColumns();
}
