#pragma once

// What the revision tests share: a core on a real project in a temporary
// backup location, a source tree to archive, scripted answers for the
// revision dialog, and the archive tools a person would check with.

#include "app/folders.h"
#include "app/vellumcore.h"
#include "clirun.h"
#include "common/clock.h"
#include "common/textutils.h"
#include "model/projectrecords.h"
#include "platform/desktopservices.h"
#include "revision/revisioncommands.h"
#include "revision/revisiondialog.h"
#include "scriptedprompt.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <functional>

namespace RevisionTest {

inline const QDateTime kNow(QDate(2024, 3, 14), QTime(15, 9, 26));

inline QString trashFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash/files");
}

// Names in the trash that begin with `name` (the trash renames duplicates).
inline QStringList trashed(const QString& name)
{
    return QDir(trashFolder())
        .entryList({name + QLatin1Char('*')}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Where the trash says the items named `name`... came from.
inline QStringList trashOrigins(const QString& name)
{
    const QDir info(trashFolder() + QStringLiteral("/../info"));
    QStringList origins;
    for (const QString& note : info.entryList({name + QStringLiteral("*.trashinfo")}, QDir::Files)) {
        QFile file(info.filePath(note));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.read(64 * 1024).split('\n')) {
            if (line.startsWith("Path="))
                origins << QUrl::fromPercentEncoding(line.mid(5));
        }
    }
    return origins;
}

struct ToolResult
{
    int exitCode = -1;
    QString output;
};

inline ToolResult runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAll())};
}

// The vellum-cli under test: this build's, or the one VELLUM_CLI names (to
// run the same checks against another build).
inline QString cliProgram()
{
    return qEnvironmentVariable("VELLUM_CLI", QStringLiteral(VELLUM_CLI_PATH));
}

// Entry name -> storage method ("stor" or "defN") as zipinfo reports them.
inline QMap<QString, QString> zipMethods(const QString& archive)
{
    QMap<QString, QString> methods;
    const ToolResult r = runTool(QStringLiteral("zipinfo"), {QStringLiteral("-l"), archive});
    for (const QString& line : r.output.split(QLatin1Char('\n'))) {
        // -rw-r--r--  3.0 unx     1234 tx     567 defN 24-Mar-14 15:09 name
        const QStringList cols = line.simplified().split(QLatin1Char(' '));
        if (cols.size() < 10 || !(cols[0].startsWith(QLatin1Char('-')) || cols[0].startsWith(QLatin1Char('d'))))
            continue;
        methods.insert(cols.mid(9).join(QLatin1Char(' ')), cols[6]);
    }
    return methods;
}

inline QString zipComment(const QString& archive)
{
    // "zipinfo -z" prints the comment between the header line and the entries.
    const ToolResult r = runTool(QStringLiteral("unzip"), {QStringLiteral("-z"), archive});
    QStringList lines = r.output.split(QLatin1Char('\n'));
    lines.removeFirst(); // "Archive:  <name>"
    return lines.join(QLatin1Char('\n'));
}

// Every file and folder below `root` as relative paths ("dir/" for folders).
inline QStringList treeEntries(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString rel = QDir(root).relativeFilePath(it.filePath());
        entries << (it.fileInfo().isDir() ? rel + QLatin1Char('/') : rel);
    }
    entries.sort();
    return entries;
}

// The boxes a scripted person types into the revision dialog; an empty
// optional keeps what the dialog proposed.
struct DialogInput
{
    std::optional<QString> name;
    QStringList description;
    QStringList notes;
    std::optional<double> hours;
    std::optional<QString> testedby;
    std::optional<QString> acceptedby;
};

// Answers the next revision dialog like a person: the boxes as the dialog
// fills them, changed by `input`, then the first button. `shown` receives
// what the dialog showed.
inline void answerRevisionDialog(ScriptedPrompt& prompt, const QString& user, const DialogInput& input,
                                 RevisionFormFields* shown = nullptr, RevisionDialogRequest* request = nullptr)
{
    prompt.answerDialog([=](DialogRequest& r) {
        auto* req = dynamic_cast<RevisionDialogRequest*>(&r);
        QVERIFY(req);
        if (request)
            *request = *req;
        RevisionFormFields f = RevisionFormOnShow(*req, user, Clock::now());
        if (shown)
            *shown = f;
        if (input.name)
            f.values.name = *input.name;
        if (!input.description.isEmpty())
            f.values.description = JoinCaretList(input.description);
        if (!input.notes.isEmpty())
            f.values.notes = JoinCaretList(input.notes);
        if (input.hours)
            f.values.hours = *input.hours;
        if (input.testedby)
            f.values.testedby = *input.testedby;
        if (input.acceptedby)
            f.values.acceptedby = *input.acceptedby;
        RevisionFormApply(*req, f, Clock::now());
        RevisionFormOnClose(*req);
    });
}

inline void cancelRevisionDialog(ScriptedPrompt& prompt, RevisionFormFields* shown = nullptr, const QString& user = {})
{
    prompt.answerDialog([=](DialogRequest& r) {
        auto* req = dynamic_cast<RevisionDialogRequest*>(&r);
        QVERIFY(req);
        const RevisionFormFields f = RevisionFormOnShow(*req, user, Clock::now());
        if (shown)
            *shown = f;
        RevisionFormOnClose(*req);
    });
}

// A core on project "Tool" in <tmp>/backup with its source folder <tmp>/src.
class Fixture
{
public:
    Fixture()
    {
        Clock::setInstance(new FixedClock(kNow));
        DesktopServices::setInstance(desktop = new RecordingDesktopServices);
        root = dir.path();
        source = root + QStringLiteral("/src");
        backup = root + QStringLiteral("/backup");
        QDir().mkpath(source);
        QDir().mkpath(backup);
        tsettingsdata& s = core.settings;
        SetWorkingFolders(s);
        s.user = QStringLiteral("alice");
        s.projectpath = backup;
        s.tempfolder = QDir::tempPath() + QLatin1Char('/');
        s.saveprojectonrevision = false;
        tprojectrecord& p = core.project;
        p.name = QStringLiteral("Tool");
        p.creator = QStringLiteral("alice");
        p.location = source;
        p.excludefilter = JoinCaretList({QStringLiteral("*.bak"), QStringLiteral("*.~*")});
        p.allowupdate = true;
        p.allowdelete = true;
        p.requiretestforrelease = false;
        p.requireacceptedforrelease = false;
        p.filename = backup + QStringLiteral("/Tool.hrp");
        p.modified = 0;
    }
    ~Fixture()
    {
        Clock::setInstance(nullptr);
        DesktopServices::setInstance(nullptr);
    }

    // A revision made through the command, then the project treated as
    // saved so that the next command may run.
    bool makeRevision(const QString& name, const QStringList& description = {})
    {
        answerRevisionDialog(prompt, core.settings.user, {name, description});
        const bool made = RevisionCommands(core).newRevision();
        core.project.modified = 0;
        prompt.clear();
        return made;
    }

    QString folder() const { return backup + QStringLiteral("/Tool"); }
    QString archive(const QString& revision) const
    {
        return folder() + QStringLiteral("/Tool") + revision + QStringLiteral(".zip");
    }
    void advance(qint64 secs) { Clock::setInstance(new FixedClock(now = now.addSecs(secs))); }
    void selectRevision(const QString& name)
    {
        core.view.activePage = Page::Revisions;
        core.view.revisionRow =
            VellumCore::rowOfIndex(FindRevision(core.project, name), int(core.project.revision.size()));
    }
    void selectRelease(const QString& name)
    {
        core.view.activePage = Page::Releases;
        core.view.releaseRow =
            VellumCore::rowOfIndex(FindRelease(core.project, name), int(core.project.release.size()));
    }
    QStringList logLines() const { return log; }
    bool logged(const QString& text, int type) const
    {
        return log.contains(QString::number(type) + QLatin1Char(' ') + text);
    }

    void connectLog()
    {
        QObject::connect(&core.log(), &AppLog::lineAdded, [this](const LogLine& line) {
            log << QString::number(line.type) + QLatin1Char(' ') + line.message;
        });
    }

    QTemporaryDir dir;
    QString root;
    QString source;
    QString backup;
    QDateTime now = kNow;
    ScriptedPrompt prompt;
    VellumCore core{prompt};
    RecordingDesktopServices* desktop = nullptr;
    QStringList log;
};

// Checks the project folder against the project file: each record's
// archive is there and sound, each archive has its record, nothing hidden
// is left. Returns the number of archives checked.
inline int checkArchivesMatchRecords(const tprojectrecord& p, const QString& folder)
{
    QStringList expected;
    for (const trevisionrecord& r : p.revision)
        expected << p.name + r.name + QStringLiteral(".zip");
    QStringList found = QDir(folder).entryList({p.name + QStringLiteral("*.zip")}, QDir::Files);
    expected.sort();
    found.sort();
    [&] { QCOMPARE(found, expected); }();
    for (const QString& name : found) {
        const ToolResult tested = runTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), folder + u'/' + name});
        [&] { QVERIFY2(tested.exitCode == 0, qPrintable(name + u' ' + tested.output)); }();
    }
    const QStringList hidden = QDir(folder).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    [&] { QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(u' '))); }();
    return int(found.size());
}

// One command of a mix of copies at work: a revision named `name`, or a
// release of revision "base" when `release`; `prefix` starts vellum-cli
// (unshare, faketime), `extra` are more options.
struct MixOutcome
{
    bool release = false;
    QString name;
    CliRun run;
};

inline MixOutcome runMixCommand(const QString& data, const QString& project, bool release, const QString& name,
                                const QString& user, const QStringList& prefix = {}, const QStringList& extra = {})
{
    const QStringList args = release ? QStringList{"release", "new", project, "--revision", "base", "--name", name}
                                     : QStringList{"revision", "new", project, "--name", name, "--tested-by", "tess"};
    return {release, name, runCliWith(data, args + QStringList{"--user", user} + extra, prefix)};
}

// `copies` copies at once, each running its `rounds` commands one after
// another (`command(copy, round)`): every outcome, in the order they ended.
inline QList<MixOutcome> runCopiesAtOnce(int copies, int rounds,
                                         const std::function<MixOutcome(int copy, int round)>& command)
{
    QMutex mutex;
    QList<MixOutcome> outcomes;
    QList<QThread*> threads;
    for (int c = 0; c < copies; ++c) {
        threads << QThread::create([&, c] {
            for (int r = 0; r < rounds; ++r) {
                const MixOutcome o = command(c, r);
                const QMutexLocker lock(&mutex);
                outcomes << o;
            }
        });
        threads.last()->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    return outcomes;
}

// The names of the commands that exited 0 whose record the project lacks.
inline QStringList lostEffects(const QList<MixOutcome>& outcomes, const tprojectrecord& p, int* succeeded)
{
    QStringList lost;
    *succeeded = 0;
    for (const MixOutcome& o : outcomes) {
        if (o.run.exitCode != 0)
            continue;
        ++*succeeded;
        if ((o.release ? FindRelease(p, o.name) : FindRevision(p, o.name)) < 0)
            lost << o.name;
    }
    return lost;
}

} // namespace RevisionTest
