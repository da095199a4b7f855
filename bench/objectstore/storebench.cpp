// What bench/objectstore/run times inside one process, on a backup location
// in a bucket (the endpoint and keys come from the AWS variables):
//
//   vellum-bench-objectstore list ARCHIVE RUNS          the archive component's listing
//   vellum-bench-objectstore filelist ARCHIVE SOURCE RUNS   the revision file list with its notes
//   vellum-bench-objectstore browse LOCATION RUNS       the project browser's lines of one location
//   vellum-bench-objectstore seed LOCATION COUNT        COUNT project files, written at once
//   vellum-bench-objectstore upload FILE TARGET RUNS MB THREADS
//                                    a finished file sent in MB-sized parts by THREADS
//                                    threads at once: what the store takes in
//
// Each timed mode runs once to warm up, then RUNS times, and prints the
// median in milliseconds with what it found.

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/zip/zipcomponent.h"
#include "inspect/revisionfilelist.h"
#include "model/projectfile.h"
#include "platform/desktopservices.h"
#include "session/projectbrowser.h"
#include "storage/backupstore.h"
#include "storage/objectstore.h"
#include "storage/s3/s3archivesource.h"
#include "storage/s3/s3spoolupload.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

class QuietPrompt : public Prompt
{
public:
    void error(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    void warning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", qPrintable(text)); }
    void information(const QString&) override {}
    bool question(const QString&, DefaultButton) override { return false; }
    QString browseForFolder(const QString&, const QString&, bool) override { return QString(); }
    QString saveFileName(const FileDialogRequest&) override { return QString(); }
    QString openFileName(const FileDialogRequest&) override { return QString(); }
    void showDialog(DialogRequest&) override {}
};

// Median milliseconds of `runs` calls after one warm-up; `found` says what the last call saw.
double timeIt(int runs, const std::function<int()>& work, int& found)
{
    found = work();
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        found = work();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms.empty() ? 0 : ms[ms.size() / 2];
}

int seed(const QString& location, int count)
{
    tprojectrecord project;
    ResetProject(project);
    project.name = QStringLiteral("P");
    for (int r = 0; r < 20; ++r) {
        trevisionrecord revision;
        revision.name = QStringLiteral("1.%1").arg(r);
        revision.modifier = QStringLiteral("alice");
        revision.description = QStringLiteral("A revision of the benchmark project^with two lines^");
        project.revision.append(revision);
    }
    project.revisions = int(project.revision.size());
    const std::shared_ptr<BackupStore> store = StoreFor(location);
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 16; ++t) {
        writers.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                tprojectrecord p = project;
                p.name = QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0'));
                p.locked = i % 10 == 0 ? QStringLiteral("bob") : QString();
                const QString file = StorePath::join(location, p.name + QStringLiteral(".hrp"));
                if (store->write(file, ProjectFileBytes(p, QByteArray()), StoreCondition::none())
                    != StoreWrite::Written)
                    ++failed;
            }
        });
    }
    for (std::thread& t : writers)
        t.join();
    std::printf("%d project files written, %d failed\n", count - failed.load(), failed.load());
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    RegisterObjectStoreArchives();
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    int found = 0;
    if (mode == QLatin1String("list") && args.size() == 4) {
        ZipComponent zip;
        zip.ZipFileName = args[2];
        const double ms = timeIt(
            args[3].toInt(), [&zip] { return zip.List() == ZipOk ? zip.Count() : -1; }, found);
        std::printf("list %.1f ms, %d entries\n", ms, found);
        return found > 0 ? 0 : 1;
    }
    if (mode == QLatin1String("filelist") && args.size() == 5) {
        DesktopServices::setInstance(new RecordingDesktopServices);
        QuietPrompt prompt;
        VellumCore core(prompt);
        core.project.name = QStringLiteral("Bench");
        core.project.location = args[3];
        const double ms = timeIt(
            args[4].toInt(),
            [&core, &args] {
                FileListing listing;
                return RevisionFileList::read(core, args[2], listing) ? int(listing.entries.size()) : -1;
            },
            found);
        std::printf("file list %.1f ms, %d entries\n", ms, found);
        return found > 0 ? 0 : 1;
    }
    if (mode == QLatin1String("browse") && args.size() == 4) {
        tsettingsdata settings;
        settings.backuplocation = {args[2]};
        settings.backuplocations = 1;
        const double ms = timeIt(
            args[3].toInt(), [&settings] { return int(ProjectBrowser::projectLines(settings).size()); }, found);
        std::printf("browse %.1f ms, %d projects\n", ms, found);
        return found > 0 ? 0 : 1;
    }
    if (mode == QLatin1String("seed") && args.size() == 4)
        return seed(args[2], args[3].toInt());
    if (mode == QLatin1String("upload") && args.size() == 7) {
        const std::shared_ptr<ObjectStore> store = ObjectStore::forPath(args[3]);
        const double ms = timeIt(
            args[4].toInt(),
            [&] {
                S3SpoolUpload upload(store, args[3], {});
                upload.setParts(qint64(args[5].toDouble() * (1 << 20)), args[6].toInt());
                QString error;
                if (upload.uploadFile(args[2], error))
                    return 1;
                std::fprintf(stderr, "error: %s\n", qPrintable(error));
                return -1;
            },
            found);
        std::printf("upload %.1f ms\n", ms);
        return found > 0 ? 0 : 1;
    }
    std::fprintf(stderr,
                 "usage: %s list ARCHIVE RUNS | filelist ARCHIVE SOURCE RUNS | browse LOCATION RUNS | "
                 "seed LOCATION COUNT | upload FILE TARGET RUNS MB THREADS\n",
                 argv[0]);
    return 2;
}
