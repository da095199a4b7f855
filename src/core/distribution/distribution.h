#pragma once

// The distribution dialog (Tf_distribute) without its widgets: the
// entries of one revision archive, the selection, and the run that
// extracts each chosen entry and sends it to every destination (FTP
// servers by upload, folders by copy), with its counters, messages, log
// lines and the project's distribution summary and history. The GUI and
// vellum-cli drive the same object.

#include "app/prompt.h"
#include "common/cancelflag.h"
#include "distribution/remotesession.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class VellumCore;
class ExtractAhead;
class ProgressRelay;
struct tdestinationrecord;

// The dialog's public fields, set by the command that shows it.
struct DistributeRequest : DialogRequest
{
    QString ProjectArchive; // the revision archive to distribute from
    int ProjectIndex = -1;  // that revision's index in the project
};

struct DistributionCounters
{
    int destinationsAttempted = 0;
    int destinationsReached = 0;
    int filesAttempted = 0;
    int filesSent = 0; // change-notes files are not counted
};

class Distribution
{
public:
    Distribution(VellumCore& core, const DistributeRequest& request);
    ~Distribution();
    Distribution(const Distribution&) = delete;
    Distribution& operator=(const Distribution&) = delete;

    // Lists the archive: its file entries in archive order, and as the
    // selection those the project's list names. An unreadable archive
    // shows the component's message and leaves the list empty.
    bool open();
    const QStringList& entries() const { return m_entries; }
    // The selected entries in list order.
    const QStringList& selection() const { return m_selection; }
    // Takes the entries of `selected` that are listed, in list order.
    void setSelection(const QStringList& selected);

    // "<n> file(s) selected to <m> destination(s)"
    QString statusText() const;

    bool includeChangeNotes = false;
    bool includeSubFolders = false;
    RemoteTimeouts timeouts;
    // An unverified server key is offered to the person to trust; without
    // that (vellum-cli), the destination fails and the key is logged.
    bool askToTrust = true;

    // "Distribute": every destination, or only FDistribSelected.
    bool distribute();
    // "Distribute Sel." and "Distribute Selected": only that destination;
    // nothing when no destination is selected (-1).
    bool distributeSelected(int destinationIndex);
    // Closing the dialog: the selection becomes the project's list.
    void close();

    // Stops the run in progress at the next block of a transfer (or within
    // a second of a wait): what is on its way is removed from the server,
    // the rest is not sent. The core's cancel of long work (the window's
    // Cancel, Ctrl+C and SIGTERM in vellum-cli) does the same.
    void cancel();

    bool FDistributing = false;
    int FDistribSelected = -1;
    const DistributionCounters& counters() const { return m_counters; }

    // Observers of a run, called on the caller's thread.
    std::function<void(bool running)> onRunning;
    std::function<void(int percent)> onDestinationProgress;
    std::function<void(qint64 position, qint64 size)> onFileProgress;
    // The status line during a run: the destination and the file being sent.
    std::function<void(const QString& text)> onStatus;

private:
    void runDestinations();
    static void removeAbandonedRuns(const QString& base);
    void sendToServer(int index, const tdestinationrecord& destination);
    void sendToFolder(const tdestinationrecord& destination);
    // Extracts `entry` alone into the work folder; empty when it did not
    // arrive, with the component's message shown and a log line.
    QString extract(const QString& entry);
    // The sizes of the selected entries, in selection order.
    QVector<qint64> selectionSizes() const;
    // Where the selection is extracted ahead of its sending.
    QString aheadFolder() const;
    // Selected entry `index` extracted whole (ahead, or alone when that failed).
    QString fetch(ExtractAhead& ahead, int index);
    // The entry's folder part, checked like extraction checks it; false
    // with the reason for a name that would leave the destination.
    bool subFolderOf(const QString& entry, QString& folder, QString& refusal) const;
    struct EntryOutcome;
    class OutcomeQueue;
    // Extracts `entry` alone into `folder` with a component of its own, on
    // any thread; empty (and the component's `message`) when it did not arrive.
    QString extractAlone(const QString& entry, const QString& folder, QString& message);
    void status(const QString& text);
    // Long work through the core, keeping a cancel it saw.
    void runWork(const std::function<void()>& work);
    QString changeNotesFile() const;
    void finishRun();

    VellumCore& m_core;
    QString m_archive;
    int m_revisionIndex = -1;
    QString m_revisionName;
    QStringList m_entries;
    QVector<qint64> m_entrySizes; // of m_entries
    QStringList m_selection;
    QString m_workFolder;
    // The change notes of an archive on a store, copied into the work folder once.
    mutable std::optional<QString> m_storedNotes;
    DistributionCounters m_counters;
    std::unique_ptr<ProgressRelay> m_relay;
    CancelFlag m_cancel;
};

// The main window's "Distribute" commands: for the selected release (its
// revision's archive), and for the selected revision when the project
// allows distributing revisions.
namespace DistributionCommands {
bool distributeRelease(VellumCore& core);
bool distributeRevision(VellumCore& core);
// The archive of revision `index`, checked to exist; an error and a log
// line otherwise (`release` names the release in the log line).
bool locateArchive(VellumCore& core, const QString& revision, const QString& release, DistributeRequest& request);
} // namespace DistributionCommands
