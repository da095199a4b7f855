/*
 * Checks a project's revision archives against its records and turns the outcome into text.
 * VerifyRevisions pairs revision names with archive paths, collects unrecorded archives through
 * OrphanArchives and gives both to a RevisionVerifier, which travels to the prompt inside the
 * dialog request. The verifier's run() builds a report with one verdict per target, and
 * VerifyRevisions logs a summary of the report that comes back in the request. VerifyReportLines
 * only formats a report and opens no archive.
 */
#include "revision/revisionverify.h"

#include "app/applog.h"
#include "app/vellumcore.h"
#include "common/utf8bytes.h"
#include "model/projectrecords.h"
#include "revision/revisionarchive.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// One orphan is enough to fail the report, even when every revision is Ok. A report without
// revisions or orphans passes unless it was cancelled.
bool VerifyReport::allGood() const
{
    if (cancelled || !orphans.isEmpty())
        return false;
    for (const RevisionVerdict& v : revisions)
        if (v.state != RevisionVerdict::State::Ok)
            return false;
    return true;
}

RevisionVerifier::RevisionVerifier(const QVector<Target>& targets, const QStringList& orphans)
    : m_targets(targets)
    , m_orphans(orphans)
{
}

// Works through the targets in order and appends exactly one verdict for each, also after a
// cancel, so the verdicts line up with the targets. The orphans are passed through unchanged, and
// `progress` may be empty.
VerifyReport RevisionVerifier::run(const CancelFlag& cancel,
                                   const std::function<void(const VerifyProgress&)>& progress) const
{
    VerifyReport report;
    report.orphans = m_orphans;
    for (int i = 0; i < m_targets.size(); ++i) {
        const Target& target = m_targets[i];
        RevisionVerdict verdict;
        verdict.revision = target.revision;
        verdict.archive = target.archive;
        // A cancel does not leave the loop: the remaining targets still get a verdict with name
        // and path, its state left as constructed.
        if (cancel.requested()) {
            report.revisions.append(verdict);
            continue;
        }
        VerifyProgress step;
        step.archive = i;
        step.archives = int(m_targets.size());
        step.revision = target.revision;
        if (progress)
            progress(step);
        // Asked before opening, so that an absent archive is told apart from one that is there but
        // cannot be read.
        if (!StoredFileExists(target.archive)) {
            verdict.state = RevisionVerdict::State::Missing;
            report.revisions.append(verdict);
            continue;
        }
        ZipVerifyOptions options;
        options.cancel = &cancel;
        // The callback changes the `step` of this iteration by reference, which keeps the archive
        // index and revision name set above; it must not be called after the iteration ends.
        options.progress = [&](const QString& entry, qint64 done, qint64 total) {
            step.entry = entry;
            // 50 of 200 bytes gives 25; an empty entry has a total of 0 and counts as 100, which
            // also avoids dividing by zero.
            step.percent = total > 0 ? int(done * 100 / total) : 100;
            if (progress)
                progress(step);
        };
        const ZipVerifyResult result = VerifyZipArchive(target.archive, options);
        verdict.entries = result.entries;
        // Tested before the result code, so that an interrupted check is not reported as an
        // unreadable or broken archive.
        if (result.cancelled) {
            report.revisions.append(verdict);
            continue;
        }
        if (result.code != 0) {
            verdict.state = RevisionVerdict::State::Unreadable;
            verdict.error = result.error;
        } else if (!result.problems.isEmpty()) {
            verdict.state = RevisionVerdict::State::Broken;
            verdict.problems = result.problems;
        } else {
            verdict.state = RevisionVerdict::State::Ok;
        }
        report.revisions.append(verdict);
    }
    // Read once more at the end: a cancel requested during the last archive marks the whole
    // report, even if that archive was finished.
    report.cancelled = cancel.requested();
    return report;
}

// Works backwards from file names: whatever stands between the project name and ".zip" is taken as
// a revision name, and a file whose name has no record is returned with its full path.
QStringList OrphanArchives(const VellumCore& core)
{
    const tprojectrecord& p = core.project;
    const QString folder = ProjectBackupFolder(core.settings, p.name);
    QStringList orphans;
    QStringList files;
    if (IsObjectStorePath(folder)) {
        QVector<StoreEntry> entries;
        StoreFor(folder)->list(folder, p.name + QStringLiteral("*.zip"), entries);
        for (const StoreEntry& entry : entries)
            files << entry.name;
        // Gives store listings a fixed order by name, as the folder branch asks of QDir.
        files.sort();
    } else {
        files = QDir(folder).entryList({p.name + QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
    }
    for (const QString& file : files) {
        if (!file.startsWith(p.name) || !file.endsWith(QLatin1String(".zip")))
            continue; // the pattern above ignores case
        // The 4 is the length of ".zip". For project "App", "App1.2.zip" has 10 characters, so 10
        // - 3 - 4 = 3 are taken from position 3: "1.2".
        const QString revision = file.mid(p.name.size(), file.size() - p.name.size() - 4);
        if (FindRevision(p, revision) < 0)
            orphans.append(StorePath::join(folder, file));
    }
    return orphans;
}

// An empty `names` means every recorded revision. The result tells whether the check ran to its
// end, not whether the archives are good: problems still return true, so callers need
// report.allGood() for that.
bool VerifyRevisions(VellumCore& core, const QStringList& names, VerifyReport& report)
{
    const tprojectrecord& p = core.project;
    Prompt& prompt = core.prompt();
    if (p.name.isEmpty()) {
        prompt.error(QStringLiteral("No project open."));
        return false;
    }
    QVector<RevisionVerifier::Target> targets;
    if (names.isEmpty()) {
        for (const trevisionrecord& r : p.revision)
            targets.append({r.name, RevisionArchivePath(core.settings, p.name, r.name)});
    } else {
        for (const QString& name : names) {
            // One unknown name stops the command before any archive is checked, and `report` is
            // left as the caller passed it.
            if (FindRevision(p, name) < 0) {
                prompt.error(QStringLiteral("Revision ") + quoted(name) + QStringLiteral(" not found."));
                return false;
            }
            targets.append({name, RevisionArchivePath(core.settings, p.name, name)});
        }
    }
    // A store's listing waits for the network: the window keeps painting meanwhile.
    const QStringList orphans = IsObjectStorePath(core.settings.projectpath)
        ? core.runLongWork([&core] { return OrphanArchives(core); })
        : OrphanArchives(core);
    // The request holds only a pointer to this local, so the verifier has to live until showDialog
    // returns. The orphans cover the whole backup folder even when only some names were asked for.
    const RevisionVerifier verifier(targets, orphans);
    VerifyRevisionsRequest request;
    request.verifier = &verifier;
    prompt.showDialog(request);
    report = request.report;

    int bad = 0;
    // Every state except Ok counts, missing and unreadable archives included.
    for (const RevisionVerdict& v : report.revisions)
        bad += v.state != RevisionVerdict::State::Ok ? 1 : 0;
    if (report.cancelled) {
        core.addtolog(QStringLiteral("Verifying revisions of ") + quoted(p.name) + QStringLiteral(" cancelled."),
                      LogType::Normal);
        return false;
    }
    if (report.allGood()) {
        core.addtolog(QStringLiteral("Revisions of ") + quoted(p.name) + QStringLiteral(" verified: ")
                          + QString::number(report.revisions.size()) + QStringLiteral(" OK."),
                      LogType::Normal);
    } else {
        // Orphans alone lead here too: three good revisions and one stray archive log "0 of 3 with
        // problems, 1 archive(s) without a record."
        core.addtolog(QStringLiteral("Revisions of ") + quoted(p.name) + QStringLiteral(" verified: ")
                          + QString::number(bad) + QStringLiteral(" of ") + QString::number(report.revisions.size())
                          + QStringLiteral(" with problems, ") + QString::number(report.orphans.size())
                          + QStringLiteral(" archive(s) without a record."),
                      LogType::Failure);
    }
    return true;
}

// Lists the revisions in report order, then the orphans, then a closing line if the run was
// cancelled, so a partial report still shows what was found.
QStringList VerifyReportLines(const VerifyReport& report)
{
    QStringList lines;
    for (const RevisionVerdict& v : report.revisions) {
        const QString head = QStringLiteral("Revision ") + quoted(v.revision) + QStringLiteral(": ");
        switch (v.state) {
        case RevisionVerdict::State::Ok:
            lines.append(head + QStringLiteral("OK (") + QString::number(v.entries)
                         + (v.entries == 1 ? QStringLiteral(" entry).") : QStringLiteral(" entries).")));
            break;
        case RevisionVerdict::State::Missing:
            lines.append(head + QStringLiteral("archive ") + quoted(QDir::toNativeSeparators(v.archive))
                         + QStringLiteral(" is missing."));
            break;
        case RevisionVerdict::State::Unreadable:
            lines.append(head + QStringLiteral("archive cannot be read: ") + v.error + QLatin1Char('.'));
            break;
        case RevisionVerdict::State::Broken:
            // Two problems among five entries give "2 of 5 entries broken:", followed by one
            // indented line for each problem.
            lines.append(head + QString::number(v.problems.size()) + QStringLiteral(" of ") + QString::number(v.entries)
                         + QStringLiteral(" entries broken:"));
            for (const ZipEntryProblem& problem : v.problems)
                lines.append(QStringLiteral("    ") + PrintableText(problem.entry) + QStringLiteral(": ")
                             + problem.reason + QLatin1Char('.'));
            break;
        case RevisionVerdict::State::NotChecked: lines.append(head + QStringLiteral("not checked.")); break;
        }
    }
    for (const QString& orphan : report.orphans)
        lines.append(QStringLiteral("Archive ") + quoted(QDir::toNativeSeparators(orphan))
                     + QStringLiteral(" has no revision record."));
    if (report.cancelled)
        lines.append(QStringLiteral("Cancelled."));
    return lines;
}
