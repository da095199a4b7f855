// Creates one revision of a source tree, either through the bare archive
// component or through the New Revision command with its progress display,
// so that bench/revision/run can tell what the command costs on top.
//
//   vellum-bench-revision bare ROOT ARCHIVE
//   vellum-bench-revision command ROOT BACKUP-LOCATION
//
// The command's archive lands in BACKUP-LOCATION/Bench/Bench1.0.zip.

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/textutils.h"
#include "common/zip/zipcomponent.h"
#include "platform/desktopservices.h"
#include "revision/revisionarchive.h"
#include "revision/revisioncommands.h"
#include "revision/revisiondialog.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

namespace {

// Shared by both modes, so that they leave out the same files and their times can be compared. The
// command takes the caret list as it is; bare() turns it into the form with bars that the archive
// component takes.
const QString kExclusions = QStringLiteral("*.bak^*.~*^");

// A prompt that answers the revision dialog and does with each progress
// event what a status bar does: formats the text and keeps it.
class BenchPrompt : public Prompt
{
public:
    void error(const QString& text) override { report("error", text); }
    void warning(const QString& text) override { report("warning", text); }
    void information(const QString& text) override { report("information", text); }
    // Declines, and puts the question on stderr, so that a run which stopped to ask can be told
    // from a plain failure.
    bool question(const QString& text, DefaultButton) override
    {
        report("question", text);
        return false;
    }
    QString browseForFolder(const QString&, const QString&, bool) override { return QString(); }
    QString saveFileName(const FileDialogRequest&) override { return QString(); }
    QString openFileName(const FileDialogRequest&) override { return QString(); }
    // Plays the user at the revision dialog, in the order a form would go through: fill the boxes,
    // type a name and a description, apply them to the request, close. Apply must come after the
    // edits, since they are made in boxes and not in the request. Another kind of request is left
    // as it came.
    void showDialog(DialogRequest& request) override
    {
        auto* form = dynamic_cast<RevisionDialogRequest*>(&request);
        if (!form)
            return;
        RevisionFormFields boxes = RevisionFormOnShow(*form, QStringLiteral("bench"), 45000);
        boxes.values.name = QStringLiteral("1.0");
        boxes.values.description = JoinCaretList({QStringLiteral("Benchmark revision")});
        RevisionFormApply(*form, boxes, 45000);
        RevisionFormOnClose(*form);
    }
    void progressShow() override { visible = true; }
    // Each call overwrites the last text and percentage, while updates counts the calls; command()
    // prints the count and the final text.
    void progressUpdate(int percent, const QString& item, qint64 position, qint64 size) override
    {
        bar = percent;
        text = ArchiveProgressText(item, position, size);
        ++updates;
    }
    void progressHide() override { visible = false; }

    // True between progressShow() and progressHide(). command() reads it at the end to see whether
    // the display was closed again.
    bool visible = false;
    int bar = 0;
    QString text;
    int updates = 0;

private:
    // Goes to stderr, so that stdout carries only the result line.
    static void report(const char* kind, const QString& text)
    {
        std::fprintf(stderr, "%s: %s\n", kind, text.toLocal8Bit().constData());
    }
};

// Archives the tree with no core, dialog or progress display, which gives the base that command()
// is measured against. The component's own result code becomes the exit code.
int bare(const QString& root, const QString& archive)
{
    ZipComponent zip;
    zip.ZipFileName = archive;
    zip.FSpecArgs = QStringLiteral("*.*");
    zip.FSpecArgsExcl = CaretListToBar(kExclusions);
    zip.RootDir = root;
    zip.ZipComment = RevisionArchiveComment(45000, {QStringLiteral("Benchmark revision")});
    const int result = zip.Add();
    if (result != ZipOk)
        std::fprintf(stderr, "error %d: %s\n", result, zip.ErrMessage().toLocal8Bit().constData());
    else
        std::printf("%d entries\n", zip.Count());
    return result;
}

// Runs the whole New Revision command on a project built in memory. The prompt is declared before
// the core that is given it, so it outlives the core.
int command(const QString& root, const QString& backup)
{
    DesktopServices::setInstance(new RecordingDesktopServices);
    BenchPrompt prompt;
    VellumCore core(prompt);
    core.settings.user = QStringLiteral("bench");
    core.settings.projectpath = backup;
    // QDir::tempPath() normally has no slash at its end, so one is added.
    core.settings.tempfolder = QDir::tempPath() + QLatin1Char('/');
    core.settings.saveprojectonrevision = false;
    core.project.name = QStringLiteral("Bench");
    core.project.location = root;
    core.project.excludefilter = kExclusions;
    core.project.modified = 0;
    // The command calls back into the prompt, whose showDialog() supplies the name 1.0 and the
    // description.
    if (!RevisionCommands(core).newRevision())
        return 1;
    std::printf("%d progress updates, last \"%s\"\n", prompt.updates, prompt.text.toLocal8Bit().constData());
    // A progress display still open after a successful command counts as a failure.
    return prompt.visible ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s bare ROOT ARCHIVE | command ROOT BACKUP-LOCATION\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString root = QString::fromLocal8Bit(argv[2]);
    const QString target = QString::fromLocal8Bit(argv[3]);
    if (mode == QLatin1String("bare"))
        return bare(root, target);
    if (mode == QLatin1String("command"))
        return command(root, target);
    // An unknown mode exits with 2, as a wrong number of arguments does.
    return 2;
}
