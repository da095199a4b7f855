#pragma once

// Extracting entries of an archive: which entries are selected, the checks
// that keep every write inside the target folder, the plan of what is
// written (freshen, update, overwrite), and the writing itself on one
// thread per core, each file through a temporary name.

#include "common/zip/ziparchivefile.h"
#include "common/zip/zipcentraldir.h"
#include "common/zip/zipprogress.h"

#include <QSet>
#include <QString>
#include <QVector>

#include <zip.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class ZipComponent;

class ZipExtractJob
{
public:
    explicit ZipExtractJob(ZipComponent& owner);
    int run();

private:
    struct Task
    {
        int entry;       // index in the archive
        int handleIndex; // index in the handle (differs when a view is used)
        QString name;    // stored name, for messages
        QString target;  // final path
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

    int fail(int code, const QString& message);
    int checkArguments();
    int readDirectory();
    int selectEntries();
    int checkEntries();
    int prepareTarget();
    int planTasks();
    void useViewForFewEntries();
    int runTasks();
    int runOnThisThread();
    void runOnWorkers(int threads);

    bool ensureFolder(const QString& relative, QString& error);
    void worker();
    zip_t* openHandle(std::unique_ptr<ZipArchiveFile>& file);
    bool buildView(const QVector<int>& entries);
    bool extractOne(zip_t* za, const Task& task, std::vector<char>& buffer, QString& error, int& code);
    void setFailure(int code, const QString& message);
    void reportTask(int task);

    ZipComponent& m_owner;
    ZipProgressGate m_progress;
    QString m_shownArchive;
    ZipCentralDirectory m_dir;
    bool m_all = false; // the whole archive, rather than named entries
    QVector<int> m_selected;
    QVector<Planned> m_files;
    QVector<QString> m_folders;
    QString m_base;
    QSet<QString> m_readyFolders;
    std::vector<Task> m_tasks;
    qint64 m_total = 0;
    bool m_useView = false;
    QVector<ZipArchiveFile::Segment> m_view;

    std::atomic<size_t> m_next{0};
    std::atomic<qint64> m_written{0};
    std::atomic<int> m_currentTask{-1};
    std::atomic<bool> m_abort{false};
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_running = 0;
    int m_failureCode = ZipOk;
    QString m_failure;
};
