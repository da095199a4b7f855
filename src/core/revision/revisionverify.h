#pragma once

// "Verify Revisions": every archive of the open project (or of the named
// revisions) is read in full and each entry checked (zipverify.h). The
// report gives, per revision, OK, a missing archive, an unreadable one or
// its broken entries, and for the project folder the archives that follow
// the naming rule without a record. Nothing is changed or repaired.

#include "app/prompt.h"
#include "common/zip/zipverify.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class VellumCore;

struct RevisionVerdict
{
    enum class State { Ok, Missing, Unreadable, Broken, NotChecked };
    QString revision;
    QString archive;
    State state = State::NotChecked;
    int entries = 0;
    QString error;                     // Unreadable: why
    QVector<ZipEntryProblem> problems; // Broken: the entries that fail
};

struct VerifyReport
{
    QVector<RevisionVerdict> revisions; // oldest first
    QStringList orphans;                // archive paths without a record
    bool cancelled = false;
    bool allGood() const;
};

struct VerifyProgress
{
    int archive = 0; // 0-based, of `archives`
    int archives = 0;
    QString revision;
    QString entry;
    int percent = 0; // of the current archive
};

// The work itself, holding copies of what it needs: it runs on any thread
// while the project stays untouched.
class RevisionVerifier
{
public:
    struct Target
    {
        QString revision;
        QString archive;
    };

    RevisionVerifier(const QVector<Target>& targets, const QStringList& orphans);
    int archiveCount() const { return int(m_targets.size()); }
    VerifyReport run(const CancelFlag& cancel, const std::function<void(const VerifyProgress&)>& progress) const;

private:
    QVector<Target> m_targets;
    QStringList m_orphans;
};

// The front end runs request.verifier (a window with progress and Cancel,
// or straight through) and leaves its report in request.report.
struct VerifyRevisionsRequest : DialogRequest
{
    const RevisionVerifier* verifier = nullptr;
    VerifyReport report;
};

// Archives in the project folder that follow the naming rule (project name,
// a revision name, ".zip") but whose revision name has no record.
QStringList OrphanArchives(const VellumCore& core);

// The command: a project must be open; `names` picks revisions (all when
// empty; an unknown one is refused). Shows the request, logs the outcome.
// True when it ran (not cancelled); `report` gets what it found.
bool VerifyRevisions(VellumCore& core, const QStringList& names, VerifyReport& report);

// The report in lines for a person: one per revision, then the orphans.
QStringList VerifyReportLines(const VerifyReport& report);
