// Runs one archive operation through ZipComponent, as the program does, so
// that bench/archive/run can time it against zip and unzip.
//
//   vellum-bench-archive add ROOT ARCHIVE [EXCLUSION-MASKS]
//   vellum-bench-archive extract ARCHIVE FOLDER
//   vellum-bench-archive extract-one ARCHIVE ENTRY FOLDER
//   vellum-bench-archive list ARCHIVE
//   vellum-bench-archive verify ARCHIVE
//   vellum-bench-archive history PROJECT.hrp PATH
//
// Each run prints "elapsed SECONDS" on stderr: the operation's own time, as
// a person who clicks in the running program waits for it (no start-up).

#include "app/settings.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipverify.h"
#include "model/projectfile.h"
#include "model/projectrecords.h"
#include "revision/filehistory.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s add|extract|extract-one|list|verify|history ...\n", argv[0]);
        return 2;
    }
    const QString command = QString::fromLocal8Bit(argv[1]);
    ZipComponent zip;
    zip.FSpecArgs = QStringLiteral("*.*");
    int result = 2;
    QElapsedTimer clock;
    clock.start();
    if (command == QLatin1String("add") && argc >= 4) {
        zip.RootDir = QString::fromLocal8Bit(argv[2]);
        zip.ZipFileName = QString::fromLocal8Bit(argv[3]);
        zip.FSpecArgsExcl = argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString();
        zip.ZipComment = QStringLiteral("Vellum benchmark");
        result = zip.Add();
    } else if (command == QLatin1String("extract") && argc >= 4) {
        zip.ZipFileName = QString::fromLocal8Bit(argv[2]);
        zip.ExtrBaseDir = QString::fromLocal8Bit(argv[3]);
        zip.ExtrOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::Freshen
            | ZipExtrOption::Update | ZipExtrOption::ForceDirs | ZipExtrOption::NTFSTimes;
        result = zip.Extract();
    } else if (command == QLatin1String("extract-one") && argc >= 5) {
        zip.ZipFileName = QString::fromLocal8Bit(argv[2]);
        zip.FSpecArgs = QString::fromLocal8Bit(argv[3]);
        zip.ExtrBaseDir = QString::fromLocal8Bit(argv[4]);
        zip.ExtrOptions =
            ZipExtrOption::Overwrite | ZipExtrOption::Freshen | ZipExtrOption::Update | ZipExtrOption::NTFSTimes;
        result = zip.Extract();
    } else if (command == QLatin1String("list")) {
        zip.ZipFileName = QString::fromLocal8Bit(argv[2]);
        result = zip.List();
        if (result == 0) {
            // Print what unzip -l prints, so both do the same work.
            qint64 total = 0;
            for (int i = 0; i < zip.Count(); ++i) {
                const ZipDirEntry e = zip.DirEntry(i);
                total += e.UncompressedSize;
                std::printf("%12lld  %.6f  %s\n", static_cast<long long>(e.UncompressedSize), e.DateTime,
                            e.FileName.toLocal8Bit().constData());
            }
            std::printf("%12lld  %d files\n", static_cast<long long>(total), zip.Count());
        }
    } else if (command == QLatin1String("verify")) {
        const ZipVerifyResult verified = VerifyZipArchive(QString::fromLocal8Bit(argv[2]));
        result = verified.ok() ? 0 : 3;
        for (const ZipEntryProblem& problem : verified.problems)
            std::printf("%s: %s\n", problem.entry.toLocal8Bit().constData(), problem.reason.toLocal8Bit().constData());
    } else if (command == QLatin1String("history") && argc >= 4) {
        tprojectrecord project;
        tsettingsdata settings;
        const QString file = QString::fromLocal8Bit(argv[2]);
        settings.projectpath = QFileInfo(file).absolutePath();
        if (ReadProjectFile(project, file)) {
            int present = 0;
            for (const FileVersion& v : ReadFileHistory(settings, project, QString::fromLocal8Bit(argv[3]))) {
                present += v.present() ? 1 : 0;
                std::printf("%s %s %lld\n", v.revision.toLocal8Bit().constData(),
                            FileVersionChangeText(v.change).toLocal8Bit().constData(), static_cast<long long>(v.size));
            }
            result = present > 0 ? 0 : 3;
        }
    }
    std::fprintf(stderr, "elapsed %.6f\n", double(clock.nsecsElapsed()) / 1e9);
    if (result != 0)
        std::fprintf(stderr, "error %d: %s\n", result, zip.ErrMessage().toLocal8Bit().constData());
    return result;
}
