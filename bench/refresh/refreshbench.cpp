// Times the main window's refresh (the header, both tables refilled from
// the records, the side files, the recent list) for projects of 1,000 and
// 10,000 revisions, with the window shown offscreen and the visible rows
// painted, as a person would see it after every command.
//
//   vellum-bench-refresh [--runs N] [--sizes 1000,10000]

#include "app/folders.h"
#include "app/mainwindow.h"
#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "components/stringgrid.h"
#include "model/projectrecords.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Answers nothing: the benchmark runs no command that asks.
class SilentPrompt : public Prompt
{
public:
    void error(const QString&) override {}
    void warning(const QString&) override {}
    void information(const QString&) override {}
    bool question(const QString&, DefaultButton) override { return false; }
    QString browseForFolder(const QString&, const QString&, bool) override { return {}; }
    QString saveFileName(const FileDialogRequest&) override { return {}; }
    QString openFileName(const FileDialogRequest&) override { return {}; }
    // Marks the request as not executed, so a dialog that did come up would not pass for one the
    // user answered.
    void showDialog(DialogRequest& request) override { request.execute = false; }
};

// Fills the record with the same made-up history for a given count, apart from the dates. main()
// passes the one core.project for each size in turn, so the record is reset before anything is
// appended.
void fillProject(tprojectrecord& project, int revisions)
{
    ResetProject(project);
    project.name = QStringLiteral("Bench");
    project.location = QStringLiteral("/srv/bench");
    project.description = QStringLiteral("A project of many revisions.^");
    // Dates step by 1 and end just before now: with 1,000 revisions they run from now - 999.75 to
    // now - 0.75, so no revision lies in the future.
    const double start = Clock::now() - revisions;
    for (int i = 0; i < revisions; ++i) {
        trevisionrecord r;
        // Quotient and remainder keep the names unique: i = 1234 gives 1.12.34.
        r.name = QStringLiteral("1.%1.%2").arg(i / 100).arg(i % 100);
        r.modifier = i % 3 ? QStringLiteral("alice") : QStringLiteral("bob");
        r.date = start + i + 0.25;
        // Each description is three lines, each ended by a caret. Revisions 0, 7, 14 and so on get
        // the long third line, so the table holds wrapped rows among the short ones.
        r.description =
            QStringLiteral("Revision %1 of the parser.^Error messages name the line.^%2^")
                .arg(i)
                .arg(i % 7 ? QStringLiteral("Small fixes.")
                           : QStringLiteral("A longer note that wraps "
                                            "inside the description column of the table because it goes on and on."));
        r.notes = i % 2 ? QStringLiteral("Tested.^") : QString();
        project.revision.append(r);
        // Each tenth revision also gets a release that refers to it by name: i = 9 makes R0, i =
        // 19 makes R1, and 1,000 revisions make 100 releases.
        if (i % 10 == 9) {
            treleaserecord rel;
            rel.name = QStringLiteral("R%1").arg(i / 10);
            rel.revision = r.name;
            rel.modifier = QStringLiteral("dave");
            rel.date = r.date;
            rel.description = QStringLiteral("Release %1.^For the farm.^").arg(i / 10);
            project.release.append(rel);
        }
    }
    // The counts are kept apart from the lists, so they are set once the loop has appended the
    // last record.
    project.revisions = int(project.revision.size());
    project.releases = int(project.release.size());
    project.modified = 0;
}

// Returns the milliseconds of one refresh. repaint() paints before it returns; update() would only
// queue the work for the event loop, which does not run inside the timed span.
double timeRefresh(TFVellum& window)
{
    QElapsedTimer timer;
    timer.start();
    window.RefreshView();
    // What the person sees: the visible rows measured and painted.
    window.RevisionGrid()->viewport()->repaint();
    window.ReleaseGrid()->viewport()->repaint();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int runs = 5;
    QList<int> sizes{1000, 10000};
    const QStringList args = app.arguments();
    // Stops one short of the end, so that args.at(i + 1) exists; an option given last, without a
    // value, is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        // At least one run is kept, even for a value that is no number, because the median and the
        // best time below need a non-empty list.
        if (args.at(i) == QLatin1String("--runs"))
            runs = std::max(1, args.at(i + 1).toInt());
        if (args.at(i) == QLatin1String("--sizes")) {
            sizes.clear();
            for (const QString& s : args.at(i + 1).split(u','))
                sizes << s.toInt();
        }
    }

    QTemporaryDir data;
    // Set before the core and the window are built, so that they start with the temporary folder
    // in place. The folder is declared first and therefore removed last, after both are destroyed.
    qputenv("VELLUM_DATA_DIR", data.path().toUtf8());
    SilentPrompt prompt;
    VellumCore core(prompt);
    SetWorkingFolders(core.settings);
    core.settings.user = QStringLiteral("alice");
    TFVellum window(core);
    window.resize(1000, 700);
    window.show();
    // Handles the events that show() queued, so that they do not fall into the first timed
    // refresh.
    QApplication::processEvents();

    std::printf("%-10s %12s %12s %14s\n", "revisions", "median ms", "best ms", "ms per 1,000");
    QList<double> medians;
    for (int size : sizes) {
        fillProject(core.project, size);
        QList<double> times;
        timeRefresh(window); // the first fill allocates; not counted
        for (int r = 0; r < runs; ++r)
            times << timeRefresh(window);
        std::sort(times.begin(), times.end());
        // Five runs give index 2, the middle one; an even number of runs gives the upper of the
        // two middle times.
        const double median = times.at(times.size() / 2);
        medians << median;
        std::printf("%-10d %12.1f %12.1f %14.2f\n", size, median, times.constFirst(), median * 1000.0 / size);
    }
    // Growth compares exactly two sizes, in the order given. Medians of 20 and 210 ms for 1,000
    // and 10,000 revisions print as 10.5x the time for 10x the rows.
    if (medians.size() == 2 && sizes.size() == 2 && medians.constFirst() > 0) {
        const double growth = medians.at(1) / medians.at(0);
        const double rows = double(sizes.at(1)) / sizes.at(0);
        std::printf("growth: %.1fx the time for %.0fx the rows (linear: %.0fx)\n", growth, rows, rows);
        // The verdict is only printed: a missed target still exits with 0.
        std::printf("target: %d revisions under 500 ms: %s\n", sizes.at(1), medians.at(1) < 500 ? "met" : "MISSED");
    }
    return 0;
}
