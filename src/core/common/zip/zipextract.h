#pragma once

// Extracting entries of an archive: which entries are selected, the checks
// that keep every write inside the target folder, the plan of what is
// written (freshen, update, overwrite), and the writing on one thread per
// core. An entry is read and checked whole before its file is made; one
// too large for that goes through a temporary name and takes its own only
// once its CRC has been checked. Nothing is ever written through a link.

#include "common/zip/zipcentraldir.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipprogress.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class NativeFile;
class ZipEntryStream;
class ZipEntryReader;

class ZipExtractJob
{
public:
    explicit ZipExtractJob(ZipComponent& owner);
    int run();
    // The one selected entry into `sink` (ZipComponent::ExtractData).
    int runData(const ZipComponent::DataSink& sink);
    // The entries FSpecNames lists into `sink` (ZipComponent::ExtractDataEach).
    int runDataEach(const ZipComponent::EntryDataSink& sink);
    // The one selected entry, to be read in order (ZipComponent::OpenEntry).
    std::unique_ptr<ZipEntryStream> openEntry(int& result);

private:
    struct Task
    {
        int entry;      // index in the archive
        QString target; // final path
        qint64 size;
        qint64 mtime;
        quint32 mode; // unix mode bits, 0 when unknown
    };
    // A selected file entry and where below the target it goes.
    struct Planned
    {
        int entry;
        QString relative;
    };
    struct Folder
    {
        QString relative;
        qint64 mtime;
    };

    int fail(int code, const QString& message);
    int checkArguments();
    int readDirectory();
    int cannotOpen(const QString& reason);
    int selectEntries();
    int checkEntries();
    int selectAndCheck();
    int selectForData(bool one);
    int readData(bool one, const ZipComponent::EntryDataSink& sink);
    int prepareTarget();
    int planTasks();
    void reportCurrent();
    void countWritten(const Task& task, qint64 done, qint64 size);
    int runTasks();
    void restoreFolderTimes();
    int reportRefusedLinks();

    bool ensureFolder(const QString& relative, QString& error);
    void extractOne(ZipEntryReader& reader, const Task& task);
    bool writeWhole(const Task& task, const char* data, qint64 size, QString& error);
    bool writeThroughTemporary(const Task& task, ZipEntryReader& reader, QString& error, int& code);
    bool createTemporary(const QString& folder, NativeFile& file, QString& path, QString& error);
    bool finishFile(NativeFile& file, const Task& task, QString& error);
    void setFailure(int code, const QString& message);
    QString shownTarget(const Task& task) const;
    QString cannotWrite(const Task& task, const QString& reason) const;
    QString cannotExtract(const Task& task, const QString& reason) const;

    ZipComponent& m_owner;
    ZipProgressGate m_progress;
    QString m_shownArchive;
    ZipCentralDirectory m_dir;
    QVector<quint64> m_limits;
    bool m_all = false; // the whole archive, rather than named entries
    QVector<int> m_selected;
    QVector<Planned> m_files;
    QVector<Folder> m_folders;
    QStringList m_refusedLinks;
    QString m_base;
    QSet<QString> m_readyFolders;
    std::vector<Task> m_tasks;
    qint64 m_total = 0;

    std::atomic<qint64> m_written{0};
    std::mutex m_currentLock;
    int m_currentTask = -1;            // the task written to last
    qint64 m_currentWritten = 0;       // its bytes written so far
    bool m_reportWhileWriting = false; // alone on this thread: the writing reports
    std::atomic<bool> m_abort{false};
    std::atomic<int> m_filesWritten{0};
    std::mutex m_mutex;
    int m_failureCode = ZipOk;
    QString m_failure;
};
