// Lists and extracts arbitrary bytes as an archive. Besides the sanitizers'
// findings, it aborts when extraction leaves the target folder, makes a
// link, or writes more than the limit allows.

#include "common/zip/zipcentraldir.h"
#include "common/zip/zipcomponent.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace {

constexpr qint64 kLimit = qint64(4) << 20;

// A folder per input: a static one would be removed at exit, after Qt's own
// globals are gone, and free what they already freed. Removed by its bytes,
// since an archive may name a file in bytes that are no UTF-8.
struct WorkFolder
{
    QTemporaryDir dir;
    WorkFolder() { dir.setAutoRemove(false); }
    ~WorkFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString(), ignored);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorkFolder folder;
    QTemporaryDir& work = folder.dir;
    if (!work.isValid())
        std::abort();
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    ZipCentralDirectory dir;
    QString error;
    ParseZipCentralDirectory(bytes, dir, error);
    FindOverlappingEntry(dir);

    const QString archive = work.filePath(QStringLiteral("input.zip"));
    const QString target = work.filePath(QStringLiteral("target/inner"));
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();

    ZipComponent zip;
    zip.ZipFileName = archive;
    zip.Threads = 1;
    zip.MaxExtractSize = kLimit;
    if (zip.List() == 0)
        for (int i = 0; i < zip.Count(); ++i)
            zip.DirEntry(i);
    zip.ExtrBaseDir = target;
    zip.ExtrOptions =
        ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::ForceDirs | ZipExtrOption::NTFSTimes;
    zip.Extract();
    if (zip.Count() > 0) {
        // single-entry extraction of the first entry's name as well
        ZipComponent one;
        one.ZipFileName = archive;
        one.Threads = 1;
        one.MaxExtractSize = kLimit;
        one.FSpecArgs = zip.DirEntry(0).FileName;
        one.ExtrBaseDir = target;
        one.ExtrOptions = ZipExtrOption::Overwrite | ZipExtrOption::NTFSTimes;
        one.Extract();
    }

    // Nothing but the archive and the target folder may exist in the work folder.
    const QStringList top = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top)
        if (name != QLatin1String("input.zip") && name != QLatin1String("target"))
            std::abort();
    const QStringList middle =
        QDir(work.filePath(QStringLiteral("target"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    if (middle.size() > 1 || (middle.size() == 1 && middle[0] != QLatin1String("inner")))
        std::abort();
    qint64 written = 0;
    QDirIterator it(target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink())
            std::abort();
        if (it.fileInfo().isFile())
            written += it.fileInfo().size();
    }
    // two extractions may each write up to the limit
    if (written > 2 * kLimit)
        std::abort();
    return 0;
}
