#pragma once

// Adding a folder to an archive: the folder walk, the plan of what an
// existing archive takes (new and newer files), and the writing, where
// worker threads compress ahead of libzip (ZipDeflater) and libzip only
// copies finished deflate data into the archive.

#include "common/zip/ziparchivefile.h"
#include "common/zip/zipcentraldir.h"
#include "common/zip/zipdeflater.h"
#include "common/zip/zipnames.h"
#include "common/zip/zipprogress.h"
#include "platform/dirscan.h"
#include "platform/nativefile.h"

#include <QString>
#include <QVector>

#include <zip.h>

#include <memory>
#include <vector>

class ZipComponent;

struct ZipWalkItem
{
    QString name; // entry name; folders end with "/"
    QString path; // absolute path of the file to read
    qint64 size = 0;
    qint64 mtime = 0;
    quint32 mode = 0;
    bool dir = false;
};

class ZipAddJob
{
public:
    explicit ZipAddJob(ZipComponent& owner);
    ~ZipAddJob();
    ZipAddJob(const ZipAddJob&) = delete;
    ZipAddJob& operator=(const ZipAddJob&) = delete;

    int run();

private:
    // One entry's data: a range of deflater jobs, or (large stored files) the file itself.
    struct Source
    {
        ZipAddJob* owner = nullptr;
        int entry = 0;
        QString path;
        QString name;
        qint64 size = 0;
        qint64 mtime = 0;
        int firstJob = -1; // -1: streamed from the file by the writer
        int lastJob = -1;
        bool store = false;
        // reading state
        qint64 start = 0;        // file bytes of the entries written before this one
        qint64 position = 0;     // plain bytes handed out so far (for progress)
        int cursor = 0;          // job being read
        qint64 cursorOffset = 0; // bytes of that job already read
        quint32 crc = 0;         // of the chunks read so far
        bool complete = false;   // every chunk read: the CRC is known
        std::unique_ptr<NativeFile> stream;
        zip_error_t error;
    };
    // A walked item that goes into the archive.
    struct Planned
    {
        int item;
        int replace; // index in the archive, or -1 for a new entry
    };

    int fail(int code, const QString& message);
    int failCancelled();
    // The owner's BeforeReplace, its refusal kept for the result.
    bool mayReplace();
    int checkArguments();
    int walkSource();
    bool walk(const QString& absolute, const QString& relative, int& added);
    bool followLink(const QString& path, const QString& rel, DirScanEntry& content);
    void skipped(const QString& item, const QString& reason);
    int readExisting();
    std::vector<Planned> planEntries() const;
    int writeEmptyArchive(const QByteArray& comment);
    int openArchive(const QString& path, bool update, zip_t*& za);
    void createJobs(const std::vector<Planned>& plan);
    // replaceInPlace: replaced entries take their old index (else all are added).
    int addEntries(zip_t* za, const std::vector<Planned>& plan, bool replaceInPlace);
    int addFolderEntry(zip_t* za, const ZipWalkItem& item);
    int addFileEntry(zip_t* za, const ZipWalkItem& item, Source& source, int replace);
    int writeArchive(zip_t*& za);
    int writeWithLibzip(const QString& path, bool update, const std::vector<Planned>& plan);
    int writeByMerge(const std::vector<Planned>& plan, qint64 plannedBytes);

    static zip_int64_t sourceCallback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t sourceCommand(int index, void* data, zip_uint64_t length, zip_source_cmd_t command);
    int sourceStat(Source& source, zip_stat_t* st);
    zip_int64_t sourceRead(Source& source, unsigned char* out, zip_uint64_t length);
    void sourceFailed(Source& source, int zipError, const QString& message);
    void reportSource(const Source& source);
    bool cancelled() const;

    ZipComponent& m_owner;
    ZipProgressGate m_progress;
    QString m_shownArchive;
    ZipMaskList m_exclude;
    ZipMaskList m_include;
    QString m_canonicalRoot;
    QVector<ZipWalkItem> m_items;
    QString m_walkError;
    bool m_update = false; // an archive is there to be updated
    ZipCentralDirectory m_existing;
    QByteArray m_comment;

    std::vector<ZipDeflateJob> m_jobs;
    size_t m_sourceCount = 0;
    std::unique_ptr<Source[]> m_sources;
    std::unique_ptr<ZipDeflater> m_deflater;
    std::unique_ptr<ZipArchiveFile> m_archiveFile;
    QString m_sourceError;
    QString m_refusal;
    qint64 m_totalBytes = 0;    // file bytes of the entries being written
    double m_writerShare = 100; // of the progress, for what libzip writes
};
