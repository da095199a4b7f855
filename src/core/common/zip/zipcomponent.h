#pragma once

// The one archive component every revision, extraction, file list and
// distribution goes through. Settings are plain fields set before an
// operation; results are read through the accessors afterwards. Every call
// is synchronous and reports progress on the calling thread.

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class CancelFlag;
class ZipEntryStream;
class ZipExtractJob;

struct ZipDirEntry
{
    QString FileName;    // stored path, "/" separated; folders end with "/"
    double DateTime = 0; // local day count (see daycount.h)
    qint64 UncompressedSize = 0;
    bool IsDirOnly = false;
};

enum class ZipExtrOption {
    DirNames = 0x01,  // keep the entries' folder names below ExtrBaseDir
    Overwrite = 0x02, // replace existing files, whatever their time
    Freshen = 0x04,   // without Overwrite: replace existing files that are older
    Update = 0x08,    // without Overwrite: write missing files and replace older ones
    ForceDirs = 0x10, // create ExtrBaseDir (all levels) when it is missing
    NTFSTimes = 0x20, // restore the exact second from the extended time field
};
Q_DECLARE_FLAGS(ZipExtrOptions, ZipExtrOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(ZipExtrOptions)

// Result codes; 0 is success and every other value comes with ErrMessage().
enum ZipResult {
    ZipOk = 0,
    ZipErrArguments = 1,   // missing archive name, folder, ...
    ZipErrOpen = 2,        // archive missing, unreadable or not a ZIP file
    ZipErrCorrupt = 3,     // damaged archive or entry (CRC, sizes, overlaps)
    ZipErrUnsafe = 4,      // an entry would leave the target or pass through a link
    ZipErrRead = 5,        // a source file could not be read
    ZipErrWrite = 6,       // the archive or an extracted file could not be written
    ZipErrNotFound = 7,    // no entry matches FSpecArgs
    ZipErrUnsupported = 8, // encrypted entries, unknown methods
    ZipErrLimit = 9,       // output above MaxExtractSize
    ZipErrCancelled = 10,  // Cancel was requested: nothing changed (Add), or Written() files are there (Extract)
    ZipErrRefused = 11,    // BeforeReplace said no: the archive stays as it was
};

class ZipComponent
{
public:
    using ProgressHandler = std::function<void(int totalPercent, const QString& item, qint64 position, qint64 size)>;
    using SkippedHandler = std::function<void(const QString& item, const QString& reason)>;
    // Gets an entry's data in order; false stops the reading.
    using DataSink = std::function<bool(const char* data, qint64 size)>;
    // The same for one of several entries, named by its place in FSpecNames.
    using EntryDataSink = std::function<bool(int name, const char* data, qint64 size)>;

    ZipComponent();
    ~ZipComponent();
    ZipComponent(const ZipComponent&) = delete;
    ZipComponent& operator=(const ZipComponent&) = delete;

    // Accepted for callers that set it; the library is linked in.
    QString DLLDirectory;
    // Accepted and kept; temporary files are made beside the file they
    // replace, because only a rename on the same file system is atomic.
    QString TempDir;
    QString ZipFileName;
    // "*.*" (or empty) selects everything; otherwise "|"-separated masks or
    // one stored path.
    QString FSpecArgs;
    // Extract only: when not empty, exactly these stored paths are selected
    // and FSpecArgs is not read. Names of files may hold any character a
    // mask would give a meaning to.
    QStringList FSpecNames;
    // Exclusion masks for Add, each followed by "|". Masks match files: one
    // without a path separator the file name in every folder, one with a
    // separator the path relative to RootDir. A mask ending in a separator
    // ("node_modules/") leaves out folders of that name (or path) whole.
    // Case is ignored.
    QString FSpecArgsExcl;
    QString RootDir;
    QString ZipComment;
    QString ExtrBaseDir;
    // Overwrite wins over Freshen and Update: with it every selected entry is written.
    ZipExtrOptions ExtrOptions;
    ProgressHandler OnProgress;
    SkippedHandler OnSkipped;
    // When set and requested, the operation stops at its next file (or
    // block of a large one) with ZipErrCancelled. A cancelled Add leaves the
    // archive as it was; a cancelled Extract leaves the files it completed
    // and no partly written one.
    const CancelFlag* Cancel = nullptr;
    // Add only: follows the new archive as libzip writes it (see
    // zipoutputtap.h). An archive put together otherwise (an empty one, an
    // update merged from the old one) never reaches the tap.
    class ZipOutputTap* OutputTap = nullptr;
    // Add only: asked on the working thread right before the written
    // archive takes its name (a lock holder checks there that its lock is
    // still its own). False, with the reason in `why`, ends the add with
    // ZipErrRefused and that reason as ErrMessage(); the archive stays as it was.
    std::function<bool(QString* why)> BeforeReplace;

    // Extraction stops with ZipErrLimit when the selected entries declare
    // more than this in total.
    qint64 MaxExtractSize = qint64(64) << 30;
    // Worker threads for compressing and extracting; 0 = one per core.
    int Threads = 0;

    // Adds RootDir to the archive; an existing one takes new and newer
    // files (its unchanged entries are copied, not rewritten). The archive
    // file is never written into: a new one takes its name in one rename,
    // so a second name for the old file (the update's ".bak") keeps it.
    int Add();
    // Extracts the selected entries. A symbolic link entry is never made:
    // the rest is extracted and the result is ZipErrUnsafe naming it.
    int Extract();
    // Reads the one entry FSpecNames (or FSpecArgs) selects, checked as
    // Extract checks it, into `sink` rather than a file. A small entry is
    // checked whole before the sink sees it; a large one arrives in pieces
    // and its check comes at the end, so a failure may follow some data.
    int ExtractData(const DataSink& sink);
    // Reads every entry FSpecNames lists into `sink`, one after the other,
    // each checked as ExtractData checks it, without a file: a batch of
    // small entries costs one opening of the archive and no file system
    // work. The first failure (or Cancel) ends it with its result.
    int ExtractDataEach(const EntryDataSink& sink);
    // Opens the one entry FSpecNames (or FSpecArgs) selects, checked as
    // Extract checks it, to be read in order as the caller asks for it
    // (zipentrystream.h). Null, with the result and ErrMessage(), when it
    // cannot be opened.
    std::unique_ptr<ZipEntryStream> OpenEntry(int* result = nullptr);
    int List();

    // Entries in the archive after the last operation.
    int Count() const { return m_count; }
    // Files the last Extract wrote (all of them unless it stopped early).
    int Written() const { return m_written; }
    // The entries read by List (and Extract), in archive order.
    ZipDirEntry DirEntry(int index) const;
    QString ErrMessage() const { return m_errMessage; }
    // Archive size in bytes after the last operation.
    qint64 ZipFileSize() const { return m_zipFileSize; }
    // The archive comment read by List.
    QString ArchiveComment() const { return m_archiveComment; }

private:
    int fail(int code, const QString& message);
    void finish();
    // An extraction of some form, with the bookkeeping every one shares.
    int runExtractJob(const std::function<int(ZipExtractJob&)>& work);
    int workerCount() const;

    bool cancelled() const;

    int m_count = 0;
    int m_written = 0;
    qint64 m_zipFileSize = 0;
    QString m_errMessage;
    QString m_archiveComment;
    QVector<ZipDirEntry> m_entries;

    friend class ZipAddJob;
    friend class ZipExtractJob;
};
