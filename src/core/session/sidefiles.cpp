/*
 * Loads and stores the two text files that sit beside a project file. For a project on disk,
 * load() and save() go straight to the file. For one on an object store with a window shown,
 * load() answers from a cache owned by the core and starts a background fetch, which queues a
 * refresh of the window if a text turned out different. save() puts its lines into that cache
 * before it writes them to the store. A mutex guards the cached texts, since the fetch thread and
 * the callers share them.
 */
#include "sidefiles.h"

#include "app/vellumcore.h"
#include "common/textfiles.h"
#include "storage/backupstore.h"

#include <QHash>
#include <QPointer>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Side files on a store are text of a few KiB: more is not a side file.
constexpr qint64 kSideFileCap = 16 * 1024 * 1024;

// A failed read gives the same empty list as an empty file, so callers cannot tell the two apart.
QStringList readStored(const QString& file)
{
    const StoreRead read = StoreFor(file)->read(file, kSideFileCap);
    return read.ok() ? DecodeTextLines(read.data).lines : QStringList();
}

// The side files of a project on a store as last fetched, per core. A
// fetch runs on a thread of its own and tells the window to refresh when
// a text changed; one runs at a time.
class StoredSideFiles : public QObject
{
public:
    using QObject::QObject;

    static StoredSideFiles& of(VellumCore& core)
    {
        // The cache is a child of the core, found again by its object name, so it lives as long as
        // the core and needs no global. The static_cast of parent() in fetchLater() relies on
        // this.
        auto* cache =
            core.findChild<StoredSideFiles*>(QStringLiteral("vellum-stored-side-files"), Qt::FindDirectChildrenOnly);
        if (!cache) {
            cache = new StoredSideFiles(&core);
            cache->setObjectName(QStringLiteral("vellum-stored-side-files"));
        }
        return *cache;
    }

    ~StoredSideFiles() override
    {
        // The thread uses this object's mutex and texts, so it must end before they go; destroying
        // a joinable std::thread would also terminate the program.
        if (m_fetch.joinable())
            m_fetch.join();
    }

    QStringList lines(const QString& file)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.value(file);
    }

    void remember(const QString& file, const QStringList& lines)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.insert(file, lines);
    }

    void fetchLater(const QStringList& files)
    {
        // The exchange both tests and claims the flag: a call during a running fetch returns at
        // once, and its files are not queued.
        if (m_running.exchange(true))
            return;
        // The previous thread has cleared m_running but is still joinable, and assigning over a
        // joinable std::thread terminates the program. Clearing the flag is its last step, so this
        // wait is short.
        if (m_fetch.joinable())
            m_fetch.join();
        QPointer<StoredSideFiles> self(this);
        m_fetch = std::thread([this, self, files] {
            bool changed = false;
            for (const QString& file : files) {
                const QStringList read = readStored(file);
                std::lock_guard<std::mutex> lock(m_mutex);
                // The first fetch of a file counts as a change even when its text is empty. Later
                // ones count only when the lines differ, so a refresh that loads again does not go
                // on triggering refreshes.
                if (!m_lines.contains(file) || m_lines.value(file) != read) {
                    m_lines.insert(file, read);
                    changed = true;
                }
            }
            if (changed) {
                // Queued, so the refresh runs on the thread this object belongs to and not on the
                // fetch thread.
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self)
                            static_cast<VellumCore*>(self->parent())->refresh();
                    },
                    Qt::QueuedConnection);
            }
            m_running = false;
        });
    }

private:
    std::mutex m_mutex;
    QHash<QString, QStringList> m_lines;
    std::atomic<bool> m_running{false};
    std::thread m_fetch;
};

} // namespace

namespace SideFiles {

QString fileName(const tprojectrecord& project, Kind kind)
{
    if (project.filename.isEmpty())
        return QString();
    return project.filename + (kind == Kind::Notes ? QStringLiteral(".notes") : QStringLiteral(".todo"));
}

bool load(const VellumCore& core, QStringList& notes, QStringList& todo)
{
    notes.clear();
    todo.clear();
    if (!IsProjectOpen(core.project) || core.project.filename.isEmpty())
        return false;
    if (IsObjectStorePath(core.project.filename)) {
        const QString notesFile = fileName(core.project, Kind::Notes);
        const QString todoFile = fileName(core.project, Kind::Todo);
        if (!core.view.memoLines) {
            notes = readStored(notesFile);
            todo = readStored(todoFile);
            return true;
        }
        StoredSideFiles& cache = StoredSideFiles::of(const_cast<VellumCore&>(core));
        // Empty until the first fetch or save of that file; the refresh after the fetch then
        // brings the text.
        notes = cache.lines(notesFile);
        todo = cache.lines(todoFile);
        cache.fetchLater({notesFile, todoFile});
        return true;
    }
    if (!LoadStringsRetry(fileName(core.project, Kind::Notes), notes, true, -1))
        notes.clear();
    if (!LoadStringsRetry(fileName(core.project, Kind::Todo), todo, true, -1))
        todo.clear();
    return true;
}

QStringList shownLines(const VellumCore& core, Kind kind)
{
    const Page page = kind == Kind::Notes ? Page::Notes : Page::Todo;
    if (core.view.memoLines)
        return core.view.memoLines(page);
    QStringList notes;
    QStringList todo;
    load(core, notes, todo);
    return kind == Kind::Notes ? notes : todo;
}

bool save(VellumCore& core, Kind kind, const QStringList& lines)
{
    if (!IsProjectOpen(core.project) || core.project.filename.isEmpty() || core.settings.user.isEmpty())
        return false;
    if (IsObjectStorePath(core.project.filename)) {
        const QString file = fileName(core.project, kind);
        const QByteArray bytes = EncodeStringsAsSaved(lines);
        StoredSideFiles::of(core).remember(file, lines);
        return core.runLongWork([&file, &bytes] {
            return StoreFor(file)->write(file, bytes, StoreCondition::none()) == StoreWrite::Written;
        });
    }
    return SaveStringsRetry(fileName(core.project, kind), lines, true);
}

} // namespace SideFiles
