/*
 * Sends chosen entries of one revision archive to the project's destinations, over a remote
 * session or by copying into a local folder, and records the outcome in the project. open() lists
 * the archive and restores the stored selection, distribute() confirms and runs, and close() puts
 * the selection back. A run walks the destinations on the caller's thread and hands slow steps to
 * runWork(), which also collects cancel requests. The counters tie the parts together: the send
 * methods raise them, and finishRun() and distribute() judge the run by them. For a server, one
 * worker handles the whole list and reports through a queue, so that counters, log and messages
 * stay on the caller's thread. The commands at the end find and check the archive before the
 * dialog is shown.
 */
#include "distribution.h"

#include "app/applog.h"
#include "app/userrules.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/localeformat.h"
#include "common/offthread.h"
#include "common/textutils.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipentrystream.h"
#include "common/zip/zipnames.h"
#include "distribution/extractahead.h"
#include "model/filenames.h"
#include "model/projectrecords.h"
#include "platform/confinedcopy.h"
#include "platform/lockfiles.h"
#include "platform/safefile.h"
#include "revision/revisionarchive.h"
#include "session/projectsession.h"
#include "storage/backupstore.h"
#include "update/filestream.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <mutex>
#include <optional>

namespace {

// A work folder that names no writer is abandoned after this long.
constexpr qint64 kDayMs = 24 * 60 * 60 * 1000;

// A name in a log line or a message: quoted, and its control characters
// written out, so that it cannot start a line of its own.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + EscapeControlCharacters(text) + QLatin1Char('"');
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The remote folder for an entry: the destination folder, then the
// entry's folder part, "/" separated, with no doubled separators.
QString remoteFolder(const QString& folder, const QString& subFolder)
{
    // With no subfolder the destination folder is returned exactly as typed, backslashes included;
    // the rewriting below happens only when there is something to append.
    if (subFolder.isEmpty())
        return folder;
    QString path = folder;
    // Example: "\pub\www" with "css/img" becomes "\pub\www\css/img" here and "/pub/www/css/img"
    // after the replacement. An empty folder with "css" gives "/css".
    if (!path.endsWith(QLatin1Char('\\')) && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('\\');
    path += subFolder;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One pass is not enough for longer runs of separators: "///" becomes "//" after the first
    // replace and "/" after the second, hence the loop.
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

// A large entry read from the archive as it is sent, without a work file.
// It goes forward only; a second reading from its start (a server that
// refused the rename gets the file again under its own name) is refused,
// and the caller then extracts the entry alone and sends that.
class StreamedEntry : public TOrb_filestream
{
public:
    StreamedEntry(const QString& entry, qint64 size, std::unique_ptr<ZipEntryStream> source)
        : TOrb_filestream(entry, size, 0)
        , m_source(std::move(source))
    {
    }
    // Stays true once set. sendToServer() reads it after a failed upload to tell a refused rewind,
    // worth a second try from a file, from other failures.
    bool rewindRefused() const { return m_rewindRefused; }
    // The component's message when the entry proved damaged or unreadable.
    QString failure() const { return m_source->result() == ZipOk ? QString() : m_source->errorString(); }
    bool seek(qint64 position) override
    {
        // A seek to the current position is no rewind and leaves the flag alone. The test comes
        // before the base call, while pos() still holds the old position.
        m_rewindRefused = m_rewindRefused || position != pos();
        return TOrb_filestream::seek(position);
    }

protected:
    qint64 readSource(char* data, qint64 maxSize) override { return m_source->read(data, maxSize); }

private:
    std::unique_ptr<ZipEntryStream> m_source;
    bool m_rewindRefused = false;
};

// A small entry extracted into memory, read as its file would be, from
// any position: a server that refused the rename gets it again.
class HeldEntry : public TOrb_filestream
{
public:
    // The base class is initialised before the member, so data.size() is read while the bytes are
    // still in the parameter; the move empties it only afterwards.
    HeldEntry(const QString& entry, QByteArray data)
        : TOrb_filestream(entry, data.size(), 0)
        , m_data(std::move(data))
    {
    }
    bool seek(qint64 position) override
    {
        // Goes to QIODevice directly, past the seek of TOrb_filestream, since the bytes are in
        // memory and can be read from anywhere. A position equal to the size is allowed and means
        // the end.
        return position >= 0 && position <= m_data.size() && QIODevice::seek(position);
    }

protected:
    qint64 readSource(char* data, qint64 maxSize) override
    {
        // Limits the copy to what is left: with 10 bytes held, position 8 and room for 4, n is 2.
        // At the end n is 0 and nothing is copied.
        const qint64 n = qBound<qint64>(0, m_data.size() - pos(), maxSize);
        std::memcpy(data, m_data.constData() + pos(), size_t(n));
        return n;
    }

private:
    QByteArray m_data;
};

// Sets the busy state for the length of a run and resets it on every way out.
class RunScope
{
public:
    explicit RunScope(Distribution& owner, Prompt& prompt)
        : m_owner(owner)
        , m_prompt(prompt)
    {
        // The flag goes up before the prompt and the listener are told, because distribute() tests
        // it: a second call that arrives from either of them is turned away.
        m_owner.FDistributing = true;
        m_prompt.busyBegin();
        if (m_owner.onRunning)
            m_owner.onRunning(true);
    }
    ~RunScope()
    {
        // The limit to one destination lasts for a single run; back at -1, the next run covers the
        // whole list. The listener is told last, when the object already counts as idle.
        m_owner.FDistribSelected = -1;
        m_owner.FDistributing = false;
        m_prompt.busyEnd();
        if (m_owner.onRunning)
            m_owner.onRunning(false);
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    Distribution& m_owner;
    Prompt& m_prompt;
};

} // namespace

Distribution::Distribution(VellumCore& core, const DistributeRequest& request)
    : m_core(core)
    , m_archive(request.ProjectArchive)
    , m_revisionIndex(request.ProjectIndex)
{
    // The name is copied now, for the summary and history that finishRun() writes. An index
    // outside the revision list leaves it empty.
    if (m_revisionIndex >= 0 && m_revisionIndex < m_core.project.revision.size())
        m_revisionName = m_core.project.revision.at(m_revisionIndex).name;
    // The handler is looked up when progress arrives, not here, so onFileProgress may be set or
    // replaced after construction.
    m_relay = std::make_unique<ProgressRelay>([this](qint64 position, qint64 size) {
        if (onFileProgress)
            onFileProgress(position, size);
    });
}

Distribution::~Distribution() = default;

bool Distribution::open()
{
    // Cleared before the listing, so a failed open() leaves an object with no entries and no
    // selection, which distribute() refuses to run.
    m_entries.clear();
    m_entrySizes.clear();
    m_selection.clear();
    ZipComponent& zip = m_core.zip;
    int result;
    {
        ArchiveScope scope(zip, m_core.settings);
        scope.setArchive(m_archive);
        // The component belongs to the core and is used for other work too, so both the include
        // and the exclude filter are set before the listing.
        zip.FSpecArgs = QStringLiteral("*.*");
        zip.FSpecArgsExcl.clear();
        ArchiveProgress progress(m_core.prompt(), zip);
        // From a store the listing comes over the network: the window keeps painting.
        result = IsObjectStorePath(m_archive) ? m_core.runLongWork([&zip] { return zip.List(); }) : zip.List();
        if (result == ZipOk) {
            for (int i = 0; i < zip.Count(); ++i) {
                const ZipDirEntry entry = zip.DirEntry(i);
                // Folder entries are left out. The two lists grow together, one item each per
                // file, and selectionSizes() relies on equal positions meaning the same entry.
                if (!entry.IsDirOnly) {
                    m_entries << entry.FileName;
                    m_entrySizes << entry.UncompressedSize;
                }
            }
        }
    }
    if (result != ZipOk) {
        m_core.prompt().error(zip.ErrMessage());
        return false;
    }
    // Restores the selection kept in the project. Names that this archive does not hold drop out
    // in setSelection().
    setSelection(QStringList(m_core.project.distrib.filename.cbegin(), m_core.project.distrib.filename.cend()));
    return true;
}

// Walks the archive's entries, not the names passed in, so the selection comes out in archive
// order and unknown names vanish. With entries a, b, c, selecting c, x, a gives a, c.
void Distribution::setSelection(const QStringList& selected)
{
    m_selection.clear();
    const QSet<QString> wanted(selected.cbegin(), selected.cend());
    for (const QString& entry : std::as_const(m_entries)) {
        if (wanted.contains(entry))
            m_selection << entry;
    }
}

QString Distribution::statusText() const
{
    return QString::number(m_selection.size()) + QStringLiteral(" file(s) selected to ")
        + QString::number(m_core.project.distrib.destination.size()) + QStringLiteral(" destination(s)");
}

void Distribution::close()
{
    tdistributionrecord& d = m_core.project.distrib;
    if (m_selection.size() != d.filename.size()) {
        m_core.project.modified = Clock::now();
        m_core.project.modifier = m_core.settings.user;
    }
    // The selection is stored in the project, where the next open() finds it; filenames is kept
    // equal to the length of the list.
    d.filename = QVector<QString>(m_selection.cbegin(), m_selection.cend());
    d.filenames = int(d.filename.size());
}

bool Distribution::distributeSelected(int destinationIndex)
{
    // A negative index means that no line is selected. It must not get through, because -1 in
    // FDistribSelected stands for all destinations.
    if (destinationIndex < 0)
        return false;
    FDistribSelected = destinationIndex;
    return distribute();
}

// True only for a complete success: at least one file attempted, each attempt sent and each
// destination reached. Attempts count per destination, so 3 files to 2 destinations make 6. A
// declined question or an empty selection gives false and leaves the project untouched.
bool Distribution::distribute()
{
    // Events are processed while a run waits, so a second request can arrive in the middle of one;
    // it is dropped without a message.
    if (FDistributing)
        return false;
    Prompt& prompt = m_core.prompt();
    if (m_selection.isEmpty()) {
        FDistribSelected = -1;
        prompt.error(QStringLiteral("No file(s) selected to distribute."));
        return false;
    }
    if (!prompt.question(QStringLiteral("Continue to distribute selected ") + QString::number(m_selection.size())
                         + QStringLiteral(" files?"))) {
        // A refused run must not leave the next one limited to one destination.
        FDistribSelected = -1;
        return false;
    }
    // Reset after the question and before the first step: a cancel left from the previous run
    // would otherwise stop this one at its first destination.
    m_counters = DistributionCounters();
    m_cancel.clear();
    {
        // The inner block ends the busy state before finishRun() shows its message, and it does so
        // on an early way out as well.
        RunScope scope(*this, prompt);
        runDestinations();
    }
    if (m_cancel.requested())
        m_core.addtolog(QStringLiteral("Distribution cancelled."), LogType::Failure);
    finishRun();
    // Without the first test, a run over an empty destination list would compare 0 with 0 and pass
    // for a success.
    return m_counters.filesAttempted > 0 && m_counters.filesSent == m_counters.filesAttempted
        && m_counters.destinationsReached == m_counters.destinationsAttempted;
}

// A run's work folder is "run-<machine>-<process>.<random>": what a run
// stopped from outside (a kill, a crash) left there goes at the next run,
// once its process no longer runs.
void Distribution::removeAbandonedRuns(const QString& base)
{
    const QDir folder(base);
    const QDateTime now = QDateTime::currentDateTime();
    for (const QFileInfo& run : folder.entryInfoList({QStringLiteral("run-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = run.fileName();
        // The last dot is the one before the random part, so dots in the tag survive:
        // "run-pc.lan-42.x7Kq2a" has it at position 13 and yields "pc.lan-42". Four is the length
        // of "run-"; a name with no dot gives -1 and therefore an empty tag.
        const qsizetype dot = name.lastIndexOf(u'.');
        // Folders of the older "run-XXXXXX" form name no writer: a day old, they are abandoned.
        const QString tag = dot > 4 ? name.mid(4, dot - 4) : QString();
        if (tag.isEmpty() ? run.lastModified().msecsTo(now) > kDayMs
                          : TaggedWriterGone(tag, run.absoluteFilePath(), kDayMs))
            QDir(run.absoluteFilePath()).removeRecursively();
    }
}

void Distribution::runDestinations()
{
    // A folder of its own for each run: nothing a crashed run left behind
    // can pass for a fresh extraction, and two runs never meet.
    const QString base = m_core.settings.mainpath + QStringLiteral("distribute");
    // The folder name is appended to mainpath without a separator, so mainpath has to end with
    // one.
    QDir().mkpath(base);
    // The sweep comes before this run's own folder is made, so it looks only at folders that were
    // there already.
    removeAbandonedRuns(base);
    QTemporaryDir work(base + QStringLiteral("/run-") + ProcessTag() + QStringLiteral(".XXXXXX"));
    // QTemporaryDir deletes the folder when this method returns, so paths below it are good for
    // this run only. If it could not be created, the empty path tells extract() and aheadFolder()
    // that there is nowhere to write.
    m_workFolder = work.isValid() ? work.path() : QString();

    // The list may be edited while a run waits for a server; the run works
    // on the list as it was when it started.
    const QVector<tdestinationrecord> destinations = m_core.project.distrib.destination;
    const int count = int(destinations.size());
    for (int i = 0; i < count; ++i) {
        // Skips entries instead of shortening the list, so that i stays the position in the
        // project's list, which sendToServer() needs for storing a trusted key.
        if (FDistribSelected != -1 && i != FDistribSelected)
            continue;
        if (m_cancel.requested())
            break;
        // Counted before the attempt: a destination that cannot be reached leaves
        // destinationsReached behind, and the run is then not a success.
        ++m_counters.destinationsAttempted;
        // Reported before the destination is handled: four destinations give 0, 25, 50 and 75. A
        // run limited to index 2 of 4 reports 50 once.
        if (onDestinationProgress)
            onDestinationProgress(i * 100 / count);
        m_core.prompt().processEvents();
        // An empty host marks a folder destination; anything else in it is taken as a server.
        if (destinations.at(i).host.isEmpty())
            sendToFolder(destinations.at(i));
        else
            sendToServer(i, destinations.at(i));
    }
    // Forgotten before the temporary folder goes away at the end of this method, so no member
    // keeps a path to a deleted folder here.
    m_workFolder.clear();
}

// Runs after each confirmed run, cancelled and partly failed ones included. The last-distributed
// stamps are set in all these cases, while the history gains a line only after a complete success.
void Distribution::finishRun()
{
    tprojectrecord& p = m_core.project;
    tdistributionrecord& d = p.distrib;
    const QString user = m_core.settings.user;
    // Read once, so that the project's stamps and the history line carry the same time.
    const double now = Clock::now();
    d.lastdistributed = now;
    d.distributedby = user;
    d.distributedversion = m_revisionName;
    p.lastupdated = now;
    // The summary and history are project data: without this they would
    // be lost on closing, since nothing would ask to save them.
    p.modified = now;
    p.modifier = user;

    const DistributionCounters& c = m_counters;
    // The same test as the result of distribute(); keep the two in step. Destinations need their
    // own comparison because an unreachable one adds no file attempts: 3 files to 2 folders, one
    // of them missing, end as 3/3 files but 1/2 destinations.
    if (c.filesAttempted > 0 && c.filesSent == c.filesAttempted && c.destinationsReached == c.destinationsAttempted) {
        // Entries are appended to one string, and "^" closes each of them.
        d.history += LocaleFormat::DateTimeToStr(now) + QStringLiteral("> Revision ") + m_revisionName
            + QStringLiteral(" distributed by ") + user + QLatin1Char('^');
        const QString text =
            QStringLiteral("Distributed ") + QString::number(c.filesAttempted) + QStringLiteral(" files succesfully.");
        m_core.prompt().information(text);
        m_core.addtolog(text, LogType::Normal);
        return;
    }
    const QString files = QStringLiteral("Distributed ") + QString::number(c.filesSent) + QLatin1Char('/')
        + QString::number(c.filesAttempted) + QStringLiteral(" files.");
    const QString places = QString::number(c.destinationsReached) + QLatin1Char('/')
        + QString::number(c.destinationsAttempted) + QStringLiteral(" destinations.");
    m_core.prompt().warning(files + QLatin1Char('\n') + places);
    m_core.addtolog(files + QLatin1Char(' ') + places, LogType::Normal);
}

QString Distribution::changeNotesFile() const
{
    // For a local archive the notes are looked for at each call and sent from where they are. An
    // empty result means no notes, and the senders then leave them out without a message.
    const QString notes = ChangeNotesPath(m_archive);
    if (!IsObjectStorePath(notes))
        return QFileInfo(notes).isFile() ? notes : QString();
    // Beside an archive on a store: fetched once into the work folder, and sent from there.
    if (!m_storedNotes) {
        const StoreRead read = m_core.runLongWork([&notes] { return StoreFor(notes)->read(notes, qint64(64) << 20); });
        const QString copy = m_workFolder + QStringLiteral("/notes/") + StorePath::nameOf(notes);
        m_storedNotes = read.ok() && !m_workFolder.isEmpty() && QDir().mkpath(StorePath::folderOf(copy))
                && WriteFileAtomically(copy, read.data)
            ? copy
            : QString();
    }
    return *m_storedNotes;
}

// The fallback of fetch(): extracts one entry through the core's component, on the caller's
// thread, where it may show progress and errors. Returns the path of the file, or an empty string
// after logging the failure. The caller removes the file when it is done with it.
QString Distribution::extract(const QString& entry)
{
    QString bare;
    QString reason;
    // A folder of its own, apart from what was extracted ahead with folder names.
    const QString folder = m_workFolder + QStringLiteral("/one");
    // The order matters: the name check fills bare, which the path below is built from, and a
    // refused name or a missing work folder goes straight to the failure message without opening
    // the archive.
    if (!m_workFolder.isEmpty() && SafeEntryBareName(entry, bare, reason) && QDir().mkpath(folder)) {
        ZipComponent& zip = m_core.zip;
        int result = ZipOk;
        {
            ArchiveScope scope(zip, m_core.settings);
            scope.setArchive(m_archive);
            zip.FSpecArgs = entry;
            zip.FSpecArgsExcl.clear();
            zip.ExtrBaseDir = folder;
            zip.ExtrOptions = ZipExtrOption::Overwrite;
            m_core.prompt().progressShow();
            runWork([&zip, &result] { result = zip.Extract(); });
            m_core.prompt().progressHide();
        }
        if (result != ZipOk)
            m_core.prompt().error(zip.ErrMessage());
        const QString path = folder + QLatin1Char('/') + bare;
        if (QFileInfo(path).isFile())
            return path;
    }
    m_core.addtolog(QStringLiteral("Failed to extract file ") + quoted(entry) + QStringLiteral(" from archive."),
                    LogType::Failure);
    return QString();
}

// Sizes in the order of the selection, so that index k means the same entry in both lists. They
// are looked up by name through a hash, to avoid a search of all entries for each selected one; a
// name that is not found gets 0.
QVector<qint64> Distribution::selectionSizes() const
{
    QHash<QString, qint64> sizeOf;
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        sizeOf.insert(m_entries.at(i), m_entrySizes.value(i));
    QVector<qint64> sizes;
    for (const QString& entry : m_selection)
        sizes << sizeOf.value(entry);
    return sizes;
}

QString Distribution::aheadFolder() const
{
    return m_workFolder.isEmpty() ? QString() : m_workFolder + QStringLiteral("/ahead");
}

// Delivers entry `index` for a folder copy, first from what was extracted ahead and, if that
// brings no file, by extracting it alone. It counts the attempt itself, so call it once per file
// and do not count again.
QString Distribution::fetch(ExtractAhead& ahead, int index)
{
    ++m_counters.filesAttempted;
    QString path;
    // The result is written into a local by reference and read on the next line, so runWork() has
    // to return only after the work is done.
    runWork([&] { path = ahead.take(index); });
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return extract(m_selection.at(index));
    return path;
}

// Finds the folder part to recreate at the destination: "web/css/a.css" gives "web/css", while
// "readme.txt" has no slash and gives an empty folder. False means that the name is refused, with
// the reason in `refusal`.
bool Distribution::subFolderOf(const QString& entry, QString& folder, QString& refusal) const
{
    folder.clear();
    refusal.clear();
    // Without subfolders the entry's folder part is not used at all, so there is nothing to check
    // and the file goes to the destination folder itself.
    if (!includeSubFolders)
        return true;
    QString relative;
    QString reason;
    if (!SafeEntryPath(entry, relative, reason)) {
        refusal = quoted(entry) + QStringLiteral(": ") + reason;
        return false;
    }
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        folder = relative.left(slash);
    return true;
}

// The counterpart of extract() for the worker thread: it touches neither prompt nor log, and hands
// the component's message back for the caller to report. An empty result with an empty message
// means that the folder or the name was refused, or that no file appeared.
QString Distribution::extractAlone(const QString& entry, const QString& folder, QString& message)
{
    QString bare;
    QString reason;
    if (folder.isEmpty() || !SafeEntryBareName(entry, bare, reason) || !QDir().mkpath(folder))
        return QString();
    // A component of its own, because the core's shared one belongs to the caller's thread.
    ZipComponent zip;
    zip.ZipFileName = m_archive;
    zip.FSpecNames = {entry};
    zip.ExtrBaseDir = folder;
    zip.ExtrOptions = ZipExtrOption::Overwrite;
    if (zip.Extract() != ZipOk)
        message = zip.ErrMessage();
    const QString path = folder + QLatin1Char('/') + bare;
    return QFileInfo(path).isFile() ? path : QString();
}

void Distribution::runWork(const std::function<void()>& work)
{
    // Work passed in captures the callers' locals by reference, so this has to wait for its end.
    // The cancel request is read only after that, which is why the checks made during the work ask
    // the core as well.
    m_core.runLongWork(work);
    // The window's Cancel and the command line's Ctrl+C reach long work
    // through the core; the run keeps the request for the steps after it.
    if (m_core.longWorkCancelled())
        m_cancel.request();
}

void Distribution::cancel()
{
    // Two requests, since one alone misses a case: m_cancel stops the run between steps, and the
    // core's request reaches the step that is under way.
    m_cancel.request();
    m_core.cancelLongWork();
}

void Distribution::status(const QString& text)
{
    if (onStatus)
        onStatus(text);
}

// What the worker tells the caller's thread about one entry, in list order.
struct Distribution::EntryOutcome
{
    enum class Kind { Sent, Failed, NotExtracted, Status, LeftoverRemoved };
    // Failed is the default on purpose: an outcome with nothing but its index set reports a file
    // that was not sent, as the worker does once the connection is lost.
    Kind kind = Kind::Failed;
    // Stays -1 for outcomes that are not about an entry, such as Status and LeftoverRemoved; the
    // handler then uses an empty name.
    int index = -1;
    QString text;    // Sent: the folder; Failed: the reason; NotExtracted: the component's message
    QString refusal; // an entry name that would leave the destination
    bool notesSent = false;
};

// Outcomes cross from the worker to the caller's thread in order; the
// caller takes whatever has gathered, so a run of small files costs one
// wake-up for many files, not one round trip each.
class Distribution::OutcomeQueue
{
public:
    // The context object belongs to the thread that creates it, and that is how the queue knows
    // the caller's thread. Build it there, not on the worker.
    explicit OutcomeQueue(std::function<void(const EntryOutcome&)> handler)
        : m_handler(std::move(handler))
        , m_context(std::make_unique<QObject>())
    {
    }
    void push(EntryOutcome outcome)
    {
        bool post = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.append(std::move(outcome));
            // Posts only if no wake-up is under way: five pushes before the caller gets round to
            // it cost one queued call, and that drain() takes all five. On the caller's own thread
            // nothing is posted, as the outcome is handled at once below.
            post = !m_posted && QThread::currentThread() != m_context->thread();
            m_posted = m_posted || post;
        }
        // Done outside the lock, because drain() takes the same mutex. The context as receiver
        // also means that a call still queued when the queue is destroyed is dropped and does not
        // reach a dead object.
        if (QThread::currentThread() == m_context->thread())
            drain();
        else if (post)
            QMetaObject::invokeMethod(
                m_context.get(), [this] { drain(); }, Qt::QueuedConnection);
    }
    // On the caller's thread.
    void drain()
    {
        // The list is swapped out under the lock and handled outside it, so the worker can go on
        // pushing while a handler shows a message. m_posted is cleared under the same lock: a
        // later push posts again, and no outcome is left behind without a wake-up.
        QVector<EntryOutcome> taken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            taken.swap(m_pending);
            m_posted = false;
        }
        for (const EntryOutcome& outcome : std::as_const(taken))
            m_handler(outcome);
    }

private:
    std::function<void(const EntryOutcome&)> m_handler;
    std::unique_ptr<QObject> m_context;
    std::mutex m_mutex;
    QVector<EntryOutcome> m_pending;
    bool m_posted = false;
};

// Connects, asking about an unknown key if allowed, then lets one worker send the whole selection
// while this thread turns the outcomes into counters, log lines and messages. If the connection
// fails, no files are counted, only the destination as not reached.
void Distribution::sendToServer(int index, const tdestinationrecord& destination)
{
    Prompt& prompt = m_core.prompt();
    // The escaped form is for messages and the log; the connection uses the destination record as
    // it is.
    const QString host = EscapeControlCharacters(destination.host);
    // Both flags are needed: runWork() copies the core's request to m_cancel only when the work
    // has ended, and this check is asked while it still runs.
    const auto cancelCheck = [this] { return m_cancel.requested() || m_core.longWorkCancelled(); };
    RemoteEndpoint endpoint = RemoteEndpointOf(destination);
    auto session = std::make_unique<RemoteSession>(endpoint, timeouts);
    session->setCancelCheck(cancelCheck);
    status(QStringLiteral("Connecting to ") + host + QStringLiteral("..."));
    bool connected = false;
    runWork([&] { connected = session->connect(); });
    // A key is present when the server showed one that is not trusted, in contrast to a plain
    // connection failure. The question is skipped when askToTrust is off or the run has been
    // cancelled.
    if (!connected && !session->untrustedKey().isEmpty() && askToTrust && !m_cancel.requested()) {
        const QString key = session->untrustedKey();
        if (prompt.warningQuestion(QStringLiteral("The identity of ") + host
                                       + QStringLiteral(" cannot be verified.\nThe server presents the key\n") + key
                                       + QStringLiteral("\nTrust this key for this destination from now on?"),
                                   DefaultButton::No)) {
            tdistributionrecord& d = m_core.project.distrib;
            // The list may have been edited while the question was open, so the key is stored only
            // if the same position still names the same host. If not, it serves for this run
            // alone.
            if (index < d.destination.size() && d.destination.at(index).host == destination.host) {
                d.destination[index].trust = key;
                m_core.project.modified = Clock::now();
                m_core.project.modifier = m_core.settings.user;
            }
            endpoint.trust = key;
            // A fresh session is made because the endpoint now carries the key; the cancel check
            // has to be set again on the new object.
            session = std::make_unique<RemoteSession>(endpoint, timeouts);
            session->setCancelCheck(cancelCheck);
            runWork([&] { connected = session->connect(); });
        }
    }
    if (!connected) {
        const QString text = QStringLiteral("Failed to connect to ") + host + QLatin1Char('.');
        if (!session->untrustedKey().isEmpty())
            m_core.addtolog(host + QStringLiteral(": the server's key ") + session->untrustedKey()
                                + QStringLiteral(" is not trusted for this destination."),
                            LogType::Failure);
        else
            m_core.addtolog(host + QStringLiteral(": ") + session->errorText(), LogType::Detail);
        m_core.addtolog(text, LogType::Failure);
        // Someone who has just cancelled gets no warning about the failed connection; the log has
        // it either way.
        if (!m_cancel.requested())
            prompt.warning(text);
        return;
    }
    ++m_counters.destinationsReached;

    // Settled before the worker starts, since for notes on a store the lookup runs long work of
    // its own from this thread.
    const QString notes = includeChangeNotes ? changeNotesFile() : QString();
    const QVector<qint64> sizes = selectionSizes();
    const QString alone = m_workFolder.isEmpty() ? QString() : m_workFolder + QStringLiteral("/one");
    if (onFileProgress) {
        // Every block would wake the caller's thread; without a file bar (vellum-cli) for nothing.
        ProgressRelay* relay = m_relay.get();
        // Called during uploads on the worker. The relay is owned by this object, not by the
        // session, so the plain pointer stays good for as long as the session lives.
        session->onProgress = [relay](qint64 sent, qint64 size) { relay->report(sent, size); };
    }

    // The one place where a server run changes the file counters. It refers to locals of this
    // method and reads m_selection by index, so the selection must stay as it is until the last
    // outcome has been handled.
    OutcomeQueue outcomes([&](const EntryOutcome& o) {
        const QString entry = o.index >= 0 ? m_selection.at(o.index) : QString();
        switch (o.kind) {
        case EntryOutcome::Kind::Status: status(o.text); return;
        case EntryOutcome::Kind::LeftoverRemoved:
            m_core.addtolog(host + QStringLiteral(": removed ") + quoted(o.text)
                                + QStringLiteral(", left by an upload that did not end."),
                            LogType::Detail);
            return;
        case EntryOutcome::Kind::NotExtracted:
            // NotExtracted, Sent and Failed each count one attempt, so the worker must push
            // exactly one of them per entry, or the totals no longer match the selection.
            ++m_counters.filesAttempted;
            if (!o.text.isEmpty())
                prompt.error(o.text);
            m_core.addtolog(QStringLiteral("Failed to extract file ") + quoted(entry)
                                + QStringLiteral(" from archive."),
                            LogType::Failure);
            return;
        case EntryOutcome::Kind::Sent:
            ++m_counters.filesAttempted;
            ++m_counters.filesSent;
            m_core.addtolog(QStringLiteral("File ") + quoted(entry) + QStringLiteral(" sent to ") + host
                                + EscapeControlCharacters(o.text) + QStringLiteral(" succesfully."),
                            LogType::Normal);
            if (o.notesSent)
                m_core.addtolog(QStringLiteral("File ") + quoted(notes) + QStringLiteral(" sent to ") + host
                                    + EscapeControlCharacters(o.text) + QStringLiteral(" succesfully."),
                                LogType::Normal);
            return;
        case EntryOutcome::Kind::Failed:
            ++m_counters.filesAttempted;
            // Up to three lines, from cause to result: why the name was refused, what the session
            // said, and then that the file was not sent.
            if (!o.refusal.isEmpty())
                m_core.addtolog(o.refusal, LogType::Failure);
            if (!o.text.isEmpty())
                m_core.addtolog(host + QStringLiteral(": ") + o.text, LogType::Detail);
            m_core.addtolog(QStringLiteral("Failed to send ") + quoted(entry) + QLatin1Char('.'), LogType::Failure);
            return;
        }
    });

    // The worker runs the whole list on the one connection: the caller's
    // thread only hears what happened.
    ExtractAhead ahead(m_archive, m_selection, sizes, aheadFolder(), ExtractAhead::Delivery::Memory);
    // The lambda uses locals by reference throughout, among them the session, the queue and
    // `ahead`; they are declared outside it and outlive it.
    runWork([&] {
        QSet<QString> cleaned; // folders whose leftovers were looked for
        // Entry `k` extracted alone, after its batch failed; false (and told) when it did not arrive.
        const auto extractOrReport = [&](int k, QString& extracted) {
            QString message;
            extracted = extractAlone(m_selection.at(k), alone, message);
            // The failure is reported here, so callers go on to the next entry without pushing
            // another outcome, which would count the file twice.
            if (extracted.isEmpty())
                outcomes.push({EntryOutcome::Kind::NotExtracted, k, message, {}, false});
            return !extracted.isEmpty();
        };
        const int count = int(m_selection.size());
        for (int k = 0; k < count; ++k) {
            const QString& entry = m_selection.at(k);
            EntryOutcome outcome;
            outcome.index = k;
            // The loop does not break off: the remaining entries still get their Failed outcome.
            // If the connection is lost after 2 of 5 files, the summary reads 2/5 and not 2/2.
            if (session->lost() || cancelCheck()) {
                // Not sent: the connection is gone, or the person stopped the run.
                outcomes.push(outcome);
                continue;
            }
            QString subFolder;
            // A refused name is not skipped here. `safe` is tested ahead of the directory change
            // and the upload in both branches below, so nothing is sent for it, and the refusal
            // travels in the Failed outcome.
            const bool safe = subFolderOf(entry, subFolder, outcome.refusal);
            const QString folder = remoteFolder(destination.folder, subFolder);
            const QString name = QFileInfo(entry).fileName();
            outcomes.push({EntryOutcome::Kind::Status,
                           -1,
                           QStringLiteral("Sending ") + quoted(entry) + QStringLiteral(" to ") + host + u' '
                               + EscapeControlCharacters(folder.isEmpty() ? QStringLiteral("/") : folder),
                           {},
                           false});
            bool ok = false;
            QString extracted;
            // Large entries are read from the archive while they are sent; the others come from
            // memory or, failing that, from a file extracted alone.
            if (ahead.stream(k)) {
                ZipComponent zip;
                zip.ZipFileName = m_archive;
                zip.FSpecNames = {entry};
                // A null result means that the entry could not be opened: the component's message
                // is passed on and the loop continues with the next entry on the same connection.
                std::unique_ptr<ZipEntryStream> opened = zip.OpenEntry();
                if (!opened) {
                    outcomes.push({EntryOutcome::Kind::NotExtracted, k, zip.ErrMessage(), {}, false});
                    continue;
                }
                StreamedEntry stream(entry, sizes.at(k), std::move(opened));
                // Short-circuit order: check the name, change to the folder, then upload. A failed
                // directory change leaves the stream unread.
                ok = safe && session->changeDirectory(folder) && session->upload(stream, sizes.at(k), name);
                // The refusal arises inside upload(), so the session is already in the right
                // folder and the second try needs no directory change. A lost connection rules the
                // second try out.
                if (!ok && stream.rewindRefused() && !session->lost()) {
                    // The server wants it again from its start: from a file this time.
                    if (!extractOrReport(k, extracted))
                        continue;
                    TOrb_filestream file(extracted, QIODevice::ReadOnly, 0, -1);
                    ok = file.isOpen() && session->upload(file, file.size(), name);
                }
                // Looked at whatever upload() returned, so that a damaged entry is reported as an
                // archive problem and not as a server failure.
                if (const QString broken = stream.failure(); !broken.isEmpty()) {
                    // Damaged on its way: the upload was abandoned and its temporary file removed.
                    if (!extracted.isEmpty())
                        QFile::remove(extracted);
                    outcomes.push({EntryOutcome::Kind::NotExtracted, k, broken, {}, false});
                    continue;
                }
            } else {
                std::unique_ptr<TOrb_filestream> source;
                // No data for this entry means that it is extracted alone. After a cancel that is
                // skipped, so the stop is not reported as an extraction failure; the source is
                // then built on an empty path and has to pass isOpen() below.
                if (std::optional<QByteArray> held = ahead.takeData(k))
                    source = std::make_unique<HeldEntry>(entry, std::move(*held));
                else if (!cancelCheck() && !extractOrReport(k, extracted))
                    continue;
                else
                    source = std::make_unique<TOrb_filestream>(extracted, QIODevice::ReadOnly, 0, -1);
                ok = source->isOpen() && safe && session->changeDirectory(folder)
                    && session->upload(*source, source->size(), name);
            }
            // The streams were closed with their blocks above, so the file can go on platforms
            // that refuse to delete an open one. Files extracted alone share one folder, where two
            // entries with the same bare name would meet.
            if (!extracted.isEmpty())
                QFile::remove(extracted);
            if (!ok) {
                outcome.kind = EntryOutcome::Kind::Failed;
                // For a refused name the session was not involved, so its error text, which may
                // stem from an earlier file, is left out.
                outcome.text = safe ? session->errorText() : QString();
                outcomes.push(outcome);
                continue;
            }
            outcome.kind = EntryOutcome::Kind::Sent;
            // Taken from the session after the upload, so the log names the folder the session is
            // in and not the one that was typed.
            outcome.text = session->currentDirectory();
            if (!notes.isEmpty()) {
                TOrb_filestream file(notes, QIODevice::ReadOnly, 0, -1);
                // The notes follow each file into the same remote folder. If that fails, only
                // notesSent stays false: the file itself still counts as sent.
                outcome.notesSent = file.isOpen() && session->upload(file, file.size(), QFileInfo(notes).fileName());
            }
            outcomes.push(outcome);
            // Once per folder, after the first file that arrived there. The Sent outcome is pushed
            // first, so the log shows the file before the clean-up.
            if (!cleaned.contains(folder)) {
                cleaned.insert(folder);
                for (const QString& removed : session->removeLeftovers(name))
                    outcomes.push({EntryOutcome::Kind::LeftoverRemoved, -1, removed, {}, false});
            }
        }
        session->quit();
    });
    // Takes what was pushed after the last wake-up. Without it the counters could fall short when
    // the next destination starts, and outcomes still waiting would be lost with the queue.
    outcomes.drain();
    m_relay->flush();
}

// Copies file by file: this thread runs the loop, counts and logs, while extraction and copying go
// through runWork(). Each extracted file is removed before the next one is fetched.
void Distribution::sendToFolder(const tdestinationrecord& destination)
{
    const QString folder = destination.folder;
    // The destination folder itself must exist and is not created, and no file attempts are
    // counted for it.
    if (!QFileInfo(folder).isDir()) {
        const QString text =
            QStringLiteral("Folder ") + EscapeControlCharacters(folder) + QStringLiteral(" does not exist.");
        m_core.addtolog(text, LogType::Failure);
        m_core.prompt().warning(text);
        return;
    }
    ++m_counters.destinationsReached;

    const QString notes = includeChangeNotes ? changeNotesFile() : QString();
    const QString shown = EscapeControlCharacters(folder);
    const auto cancelCheck = [this] { return m_cancel.requested() || m_core.longWorkCancelled(); };
    ExtractAhead ahead(m_archive, m_selection, selectionSizes(), aheadFolder());
    for (int k = 0; k < m_selection.size(); ++k) {
        const QString& entry = m_selection.at(k);
        // As for a server, files left over after a cancel are counted and logged as failed, so the
        // totals cover the whole selection.
        if (cancelCheck()) {
            ++m_counters.filesAttempted;
            m_core.addtolog(QStringLiteral("Failed to copy file ") + quoted(entry) + QStringLiteral(" to ") + shown
                                + QLatin1Char('.'),
                            LogType::Failure);
            continue;
        }
        const QString extracted = fetch(ahead, k);
        // fetch() has counted the attempt and extract() has logged the failure, so nothing is
        // added here.
        if (extracted.isEmpty())
            continue;
        QString subFolder;
        QString refusal;
        const QString failed =
            QStringLiteral("Failed to copy file ") + quoted(entry) + QStringLiteral(" to ") + shown + QLatin1Char('.');
        if (!subFolderOf(entry, subFolder, refusal)) {
            m_core.addtolog(refusal, LogType::Failure);
            m_core.addtolog(failed, LogType::Failure);
            // This way out bypasses the removal at the end of the loop, so it has to delete the
            // extracted file itself.
            QFile::remove(extracted);
            continue;
        }
        const QString bare = QFileInfo(extracted).fileName();
        // The path below the destination: "web/css" and "a.css" give "web/css/a.css"; without a
        // subfolder it is just "a.css".
        const QString relative = subFolder.isEmpty() ? bare : subFolder + u'/' + bare;
        QString where;
        QString error;
        // Starts as a failure, so that a copy that did not run cannot be taken for a finished one.
        ConfinedCopy copied = ConfinedCopy::CopyFailed;
        runWork([&] { copied = CopyConfined(extracted, folder, relative, where, error, cancelCheck); });
        switch (copied) {
        case ConfinedCopy::Copied:
            m_core.addtolog(QStringLiteral("File ") + quoted(entry) + QStringLiteral(" copied to ") + shown
                                + QStringLiteral(" succesfully."),
                            LogType::Normal);
            // Only this case raises filesSent; the others leave it behind filesAttempted, which
            // makes the run incomplete.
            ++m_counters.filesSent;
            if (!notes.isEmpty()) {
                // Into the destination folder itself; a failure is not reported.
                ConfinedCopy notesCopied = ConfinedCopy::CopyFailed;
                runWork([&] {
                    QString w;
                    QString e;
                    notesCopied = CopyConfined(notes, folder, QFileInfo(notes).fileName(), w, e, cancelCheck);
                });
                if (notesCopied == ConfinedCopy::Copied)
                    m_core.addtolog(QStringLiteral("File ") + quoted(notes) + QStringLiteral(" copied to ") + shown
                                        + QStringLiteral(" succesfully."),
                                    LogType::Normal);
            }
            break;
        case ConfinedCopy::FolderFailed: {
            const QString text =
                QStringLiteral("Failed to create target folder ") + EscapeControlCharacters(native(where)) + u'.';
            m_core.prompt().error(text);
            m_core.addtolog(text, LogType::Failure);
            break;
        }
        case ConfinedCopy::LinkRefused:
            // A link inside the destination could lead anywhere: never followed.
            m_core.addtolog(quoted(native(where)) + QStringLiteral(" is a symbolic link; ") + quoted(entry)
                                + QStringLiteral(" is not copied through it."),
                            LogType::Failure);
            m_core.addtolog(failed, LogType::Failure);
            break;
        case ConfinedCopy::CopyFailed:
        case ConfinedCopy::Cancelled:
            // A cancelled copy is logged like a failed one. The detail line is left out if no
            // error text was given.
            if (!error.isEmpty())
                m_core.addtolog(EscapeControlCharacters(native(where)) + QStringLiteral(": ") + error, LogType::Detail);
            m_core.addtolog(failed, LogType::Failure);
            break;
        }
        // Reached from each case of the switch, whether or not the copy succeeded: the cases leave
        // by break, not by continue.
        QFile::remove(extracted);
    }
}

namespace DistributionCommands {

// Fills `request` only on success; on failure it shows and logs the reason and returns false. The
// revision is looked up first, then the names are checked, and only then is a path built from
// them.
bool locateArchive(VellumCore& core, const QString& revision, const QString& release, DistributeRequest& request)
{
    Prompt& prompt = core.prompt();
    const int index = FindRevision(core.project, revision);
    if (index < 0) {
        prompt.error(QStringLiteral("Failed to locate revision ") + quoted(revision) + QLatin1Char('.'));
        // `release` only adds to the log line, as in: Failed to locate revision "1.2" (release
        // R3). A null string, as distributeRevision() passes, leaves that part out.
        core.addtolog(QStringLiteral("Failed to locate revision ") + quoted(revision)
                          + (release.isNull() ? QString() : QStringLiteral(" (release ") + release + u')')
                          + QLatin1Char('.'),
                      LogType::Failure);
        return false;
    }
    // Names from a hand-edited project file must not steer the path elsewhere.
    QString refusal = ProjectNameRefusal(core.project.name);
    // The project name is checked first, and only one refusal is shown even if both names are bad.
    if (refusal.isEmpty())
        refusal = RevisionNameRefusal(revision);
    if (!refusal.isEmpty()) {
        prompt.error(refusal);
        core.addtolog(refusal, LogType::Failure);
        return false;
    }
    const QString path = RevisionArchivePath(core.settings, core.project.name, revision);
    // Asking a store goes over the network and is run as long work; a local file is checked
    // directly.
    const bool found = IsObjectStorePath(path) ? core.runLongWork([&path] { return StoredFileExists(path); })
                                               : QFileInfo(path).isFile();
    if (!found) {
        const QString text = QStringLiteral("Failed to locate file for revision (") + path + QStringLiteral(").");
        prompt.error(text);
        core.addtolog(text, LogType::Failure);
        return false;
    }
    request.ProjectArchive = path;
    request.ProjectIndex = index;
    return true;
}

// True means that the dialog was shown, not that files were sent: the result of the run is
// reported by the run itself.
bool distributeRelease(VellumCore& core)
{
    Prompt& prompt = core.prompt();
    if (!IsProjectOpen(core.project)) {
        prompt.error(QStringLiteral("No project open."));
        return false;
    }
    const int releaseIndex = core.selectedReleaseIndex();
    if (releaseIndex < 0) {
        prompt.error(QStringLiteral("No release selected."));
        return false;
    }
    treleaserecord release;
    GetRelease(core.project, core.project.release.at(releaseIndex).name, release);
    DistributeRequest request;
    // locateArchive() has already told the user what is wrong, so no further message is needed
    // here.
    if (!locateArchive(core, release.revision, release.name, request))
        return false;
    prompt.showDialog(request);
    return true;
}

// Works like distributeRelease() but starts from the selected revision, and afterwards may save
// the project and refreshes the core.
bool distributeRevision(VellumCore& core)
{
    Prompt& prompt = core.prompt();
    if (!IsProjectOpen(core.project)) {
        prompt.error(QStringLiteral("No project open."));
        return false;
    }
    const int revisionIndex = core.selectedRevisionIndex();
    if (revisionIndex < 0) {
        prompt.error(QStringLiteral("No revision selected."));
        return false;
    }
    DistributeRequest request;
    if (!locateArchive(core, core.project.revision.at(revisionIndex).name, QString(), request))
        return false;
    prompt.showDialog(request);
    // Comes after the dialog, so that the selection, summary and history changed there are part of
    // what is saved.
    if (core.settings.saveprojectonrevision)
        ProjectSession(core).saveProject();
    core.refresh();
    return true;
}

} // namespace DistributionCommands
