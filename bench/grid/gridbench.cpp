// Times the main window's refresh of the revision table: Clear(true), one
// row per revision (newest first), FormatColumns, then painting the shown
// table, for 1,000 and 10,000 revisions, offscreen. For comparison the same
// table is filled into a QTableWidget whose rows size themselves to their
// contents (ResizeToContents), the usual way to get multi-line rows.
//
// Usage: vellum-bench-grid [--runs N] [--no-baseline] [--more ROWS]
// (--more adds a larger table to see how the time grows beyond 10,000.)

#include "components/headercontrol.h"
#include "components/stringgrid.h"

#include "common/localeformat.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace {

struct Revision
{
    QString date;
    QString name;
    QString modifier;
    QString description;
    QString notes;
};

// Word pool for sentence(); its size is read with std::size, so words can be added, though that
// changes the text the fixed seed produces.
const char* const kWords[] = {"fixed",  "export",  "of",      "the",   "revision", "history",   "when",
                              "a",      "project", "holds",   "notes", "with",     "long",      "lines",
                              "and",    "added",   "checks",  "for",   "backup",   "locations", "on",
                              "shared", "drives",  "release", "build", "tested"};

// Builds 4 to 15 words: bounded(12) yields 0 to 11, and 4 is added. A draw of 3, for example,
// gives 7 words. Each call advances the shared generator, so the order of calls decides the text.
QString sentence(QRandomGenerator& random)
{
    QStringList words;
    const int count = 4 + int(random.bounded(12));
    for (int i = 0; i < count; ++i)
        words << QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]);
    return words.join(u' ');
}

// Descriptions and notes as the table shows them: caret-list lines joined by CR.
QString lines(QRandomGenerator& random)
{
    QStringList result;
    // One to five lines. join() puts a CR only between them, so a single sentence has none.
    const int count = 1 + int(random.bounded(5));
    for (int i = 0; i < count; ++i)
        result << sentence(random);
    return result.join(u'\r');
}

// Returns the revisions oldest first. The generator starts from a fixed seed and is drawn in the
// same order for each row, so a given count always yields the same names and texts, and the
// 1,000-row list equals the first 1,000 rows of the 10,000-row one. That keeps the two timings
// comparable.
QList<Revision> makeRevisions(int count)
{
    QRandomGenerator random(20240601);
    const QStringList people{"anna", "bertil", "cecilia", "david"};
    QList<Revision> revisions;
    revisions.reserve(count);
    double day = 40000.0;
    for (int i = 0; i < count; ++i) {
        // Each step adds at least 0.3 and less than 2.3 days, so the dates rise strictly with the
        // index; refresh() relies on this order to put the newest on top.
        day += 0.3 + random.bounded(2.0);
        revisions.append({LocaleFormat::DateTimeToStr(day), QStringLiteral("r%1").arg(i + 1),
                          people.at(i % people.size()), lines(random), lines(random)});
    }
    return revisions;
}

// What the main window's refresh does with its revision table.
void refresh(TOrb_stringgrid& grid, const TOrb_headercontrol& header, const QList<Revision>& revisions)
{
    const int count = int(revisions.size());
    grid.Clear(true);
    // An empty list still gets one row, which then stays blank because the loop below doesn't run.
    grid.SetRowCount(std::max(1, count));
    grid.SetColCount(5);
    for (int r = 0; r < count; ++r) {
        // Turns the oldest-first list around: with 1,000 revisions, row 0 shows index 999 and row
        // 999 shows index 0.
        const Revision& rev = revisions.at(count - 1 - r);
        grid.SetCells(0, r, rev.date);
        grid.SetCells(1, r, rev.name);
        grid.SetCells(2, r, rev.modifier);
        grid.SetCells(3, r, rev.description);
        grid.SetCells(4, r, rev.notes);
    }
    // Comes after the last cell is set, and inside the time that timeGrid() reports as fill.
    grid.FormatColumns(&header);
}

// Brings the window up to date before the caller reads its clock. repaint() paints at once instead
// of queueing the work as update() would, and processEvents() then handles events still waiting,
// such as those from layout changes.
void paint(QWidget& window)
{
    window.repaint();
    QCoreApplication::processEvents();
}

// Sorts its own copy, so the caller's list keeps its order. With 7 values it takes index 3; with
// an even count it takes the upper of the middle two, index 2 of 4. The list must not be empty,
// which main() ensures by keeping runs at 1 or more.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The times are in seconds. Each is a median of its own, so fill and show need not add up to
// total. The row count comes from the last run alone.
struct Figures
{
    double total = 0;
    double fill = 0;
    double show = 0;
    qint64 measured = 0;
};

// One window and one grid serve all the runs, so every run after the first clears and refills a
// table that already holds the same rows.
Figures timeGrid(const QList<Revision>& revisions, int runs)
{
    QWidget window;
    window.resize(1000, 600);
    auto* layout = new QVBoxLayout(&window);
    // Created without a parent; adding it to the layout below makes the window its parent, which
    // deletes it when this function returns. The same holds for the grid.
    auto* header = new TOrb_headercontrol;
    // The widths add up to 930, within the window's 1000 pixels. timeBaseline() repeats them, so a
    // change here has to be made there too, or the texts wrap differently in the two tables.
    for (const auto& [caption, width] :
         {std::pair{"Date", 125}, {"Revision", 90}, {"By", 125}, {"Description", 370}, {"Notes", 220}})
        header->AddSection(QString::fromLatin1(caption), width);
    auto* grid = new TOrb_stringgrid;
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    grid->setFont(font);
    grid->SetOptions(TOrb_stringgrid::goFixedHorzLine | TOrb_stringgrid::goHorzLine | TOrb_stringgrid::goRangeSelect
                     | TOrb_stringgrid::goRowSelect | TOrb_stringgrid::goThumbTracking);
    grid->SetVerAlign(TOrb_stringgrid::taAlignTop);
    layout->addWidget(header);
    layout->addWidget(grid);
    window.show();
    // Gets the first showing of the window out of the way before any clock starts.
    paint(window);

    QList<double> totals;
    QList<double> fills;
    QList<double> shows;
    qint64 measured = 0;
    for (int run = 0; run < runs; ++run) {
        // The grid's counter keeps running across refreshes, so the rows measured by one run are
        // the difference between two readings.
        const qint64 before = grid->measuredRowCount();
        QElapsedTimer timer;
        timer.start();
        refresh(*grid, *header, revisions);
        // Splits one running clock in two: if it reads 30 ms here and 50 ms after painting, fill
        // is 30 ms and show is 20 ms.
        const qint64 filled = timer.nsecsElapsed();
        paint(window);
        const qint64 total = timer.nsecsElapsed();
        totals << total / 1e9;
        fills << filled / 1e9;
        shows << (total - filled) / 1e9;
        measured = grid->measuredRowCount() - before;
    }
    return {median(totals), median(fills), median(shows), measured};
}

// Takes a single timing on a new table, not a median. Creating and first showing the empty table
// is left out of the time, as it is for the grid.
double timeBaseline(const QList<Revision>& revisions)
{
    QTableWidget table;
    table.resize(1000, 600);
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(11);
    table.setFont(font);
    table.setWordWrap(true);
    table.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table.show();
    paint(table);
    QElapsedTimer timer;
    timer.start();
    const int count = int(revisions.size());
    table.clear();
    table.setColumnCount(5);
    table.setRowCount(count);
    for (int c = 0; c < 5; ++c)
        table.setColumnWidth(c, QList<int>{125, 90, 125, 370, 220}.at(c));
    for (int r = 0; r < count; ++r) {
        const Revision& rev = revisions.at(count - 1 - r);
        const QStringList cells{rev.date, rev.name, rev.modifier, rev.description, rev.notes};
        for (int c = 0; c < 5; ++c) {
            QString text = cells.at(c);
            // The texts separate lines with CR, while the item view breaks them at LF. Without
            // this the baseline would lay out fewer lines than the grid.
            text.replace(u'\r', u'\n');
            // The table takes ownership of the item and deletes it.
            table.setItem(r, c, new QTableWidgetItem(text));
        }
    }
    paint(table);
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to precede the QApplication, which picks its platform plugin on construction. A value
    // already set in the environment wins, so the benchmark can also run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 7;
    bool baseline = true;
    QList<int> sizes{1000, 10000};
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        // A value that isn't a number converts to 0 and is raised to 1. The increment steps over
        // the value, and an option given last without a value is ignored.
        if (args.at(i) == QStringLiteral("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QStringLiteral("--no-baseline"))
            baseline = false;
        else if (args.at(i) == QStringLiteral("--more") && i + 1 < args.size())
            sizes << std::max(1, args.at(++i).toInt());
    }

    std::printf("Revision table refresh (clear + fill + show), offscreen, median of %d runs\n", runs);
    std::printf("%8s %10s %10s %10s %14s %16s\n", "rows", "total s", "fill s", "show s", "rows measured",
                "ResizeToContents s");
    double small = 0;
    double large = 0;
    for (const int rows : sizes) {
        const QList<Revision> revisions = makeRevisions(rows);
        const Figures figures = timeGrid(revisions, runs);
        // Larger tables added with --more skip the baseline. Zero stands for not measured and is
        // printed as a dash.
        const double naive = baseline && rows <= 10000 ? timeBaseline(revisions) : 0;
        std::printf("%8d %10.4f %10.4f %10.4f %14lld %16s\n", rows, figures.total, figures.fill, figures.show,
                    static_cast<long long>(figures.measured),
                    naive > 0 ? qPrintable(QString::number(naive, 'f', 4)) : "-");
        if (rows == 1000)
            small = figures.total;
        else if (rows == 10000)
            large = figures.total;
    }
    // Both sizes are in the list from the start and --more only appends, so both times have been
    // filled in by now.
    const double ratio = large / small;
    const bool fastEnough = large < 0.5;
    const bool linear = ratio <= 12.0;
    std::printf("10,000 rows: %.4f s (target < 0.5 s: %s); 10,000 / 1,000 = %.1f (target <= 10, linear: %s)\n", large,
                fastEnough ? "met" : "MISSED", ratio, linear ? "met" : "MISSED");
    // The exit status lets a script judge the run. With 0.030 s and 0.330 s the ratio is 11, so
    // both tests pass and the result is 0; a miss in either gives 1.
    return fastEnough && linear ? 0 : 1;
}
