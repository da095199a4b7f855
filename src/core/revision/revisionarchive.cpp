/*
 * Builds the names and texts that belong to a revision archive and runs operations of the archive
 * component. Paths are derived from the settings, the project name and the revision name, for a
 * local folder or an object store alike. ArchiveScope, ArchiveProgress and RunArchiveOperation
 * lend the shared component its file name, callbacks and cancel flag, and take them back when they
 * end, so that one use leaves nothing behind for the next.
 */
#include "revisionarchive.h"

#include "app/applog.h"
#include "app/prompt.h"
#include "app/settings.h"
#include "app/vellumcore.h"
#include "buildinfo.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "common/textfiles.h"
#include "common/textutils.h"
#include "common/zip/zipcomponent.h"
#include "model/filenames.h"
#include "platform/desktopservices.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFileInfo>

QString ProjectBackupFolder(const tsettingsdata& settings, const QString& projectName)
{
    if (IsObjectStorePath(settings.projectpath))
        return StorePath::join(settings.projectpath, projectName);
    return QDir::toNativeSeparators(AddBackslash(settings.projectpath) + projectName);
}

QString RevisionArchivePath(const tsettingsdata& settings, const QString& projectName, const QString& revisionName)
{
    // Project and revision name are joined without a separator: "Demo" and "1.2" give
    // "Demo1.2.zip" in the folder "Demo".
    return StorePath::join(ProjectBackupFolder(settings, projectName),
                           projectName + revisionName + QStringLiteral(".zip"));
}

QString LocalCopyFolder(const tsettingsdata& settings)
{
    const QString folder = AddBackslash(settings.mainpath) + QStringLiteral("view");
    // Created on each call, so callers can write into the folder at once.
    QDir().mkpath(folder);
    return folder;
}

QString ChangeNotesPath(const QString& archivePath)
{
    const qsizetype dot = archivePath.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "Demo1.2.zip" becomes "Demo1.2.txt". A path without a
    // dot just gets ".txt" added.
    return (dot < 0 ? archivePath : archivePath.left(dot)) + QStringLiteral(".txt");
}

QString RevisionNameRefusal(const QString& revisionName)
{
    // An empty result means that the name is accepted.
    if (IsSafeNamePart(revisionName))
        return QString();
    return QStringLiteral("Revision name \"") + revisionName
        + QStringLiteral("\" cannot be used.\nA revision name becomes part of the archive's file name,\n"
                         "so it may not contain \"/\", \"\\\", \"..\" or control characters.");
}

QString RevisionArchiveComment(double created, const QStringList& description)
{
    // CR breaks the heading lines; the description keeps the CR LF of a text box.
    return QStringLiteral("Vellum\r") + QStringLiteral(VELLUM_HOME_PAGE) + QStringLiteral("\r\r- - ")
        + LocaleFormat::DateTimeToStr(created) + QStringLiteral(" - -\r\r\n")
        + description.join(QStringLiteral("\r\n"));
}

// The result tells only whether the notes were saved beside the archive. Failing to open them, or
// to make the local copy of notes kept on a store, does not turn it into false.
bool ExportChangeNotes(VellumCore& core, const QString& archivePath, const QStringList& description)
{
    const QString file = ChangeNotesPath(archivePath);
    if (IsObjectStorePath(file)) {
        // The notes go beside the archive on the store; the person reads a copy of them here.
        const QByteArray bytes = EncodeStringsAsSaved(description);
        const bool stored = core.runLongWork([&file, &bytes] {
            return StoreFor(file)->write(file, bytes, StoreCondition::none()) == StoreWrite::Written;
        });
        if (!stored)
            return false;
        core.addtolog(file + QStringLiteral(" file exported."), LogType::Normal);
        const QString copy = LocalCopyFolder(core.settings) + u'/' + StorePath::nameOf(file);
        if (SaveStringsRetry(copy, description, true))
            core.runLongWork([&] { return core.desktop().openDocument(copy); });
        return true;
    }
    if (!SaveStringsRetry(file, description, true))
        return false;
    core.addtolog(file + QStringLiteral(" file exported."), LogType::Normal);
    core.runLongWork([&] { return core.desktop().openDocument(file); });
    return true;
}

QString ArchiveProgressText(const QString& item, qint64 position, qint64 size)
{
    return item + QStringLiteral(" (") + FormatByteSize(position) + QStringLiteral(" of ") + FormatByteSize(size)
        + QLatin1Char(')');
}

ArchiveScope::ArchiveScope(ZipComponent& zip, const tsettingsdata& settings)
    : m_zip(zip)
{
    m_zip.DLLDirectory = settings.appfolder;
    m_zip.TempDir = settings.tempfolder;
}

// The component outlives this scope, so the archive name and the replace callback are cleared;
// otherwise its next use could still see this archive or call back into finished work.
ArchiveScope::~ArchiveScope()
{
    m_zip.ZipFileName.clear();
    m_zip.BeforeReplace = nullptr;
}

void ArchiveScope::setArchive(const QString& archivePath)
{
    m_zip.ZipFileName = archivePath;
}

int RunArchiveOperation(VellumCore& core, ZipComponent& zip, int (ZipComponent::*operation)())
{
    // Declared before the cancel scope and so destroyed after it: the cancel flag is withdrawn
    // first, then the progress callbacks, on each way out of the function.
    ArchiveProgress progress(core.prompt(), zip);
    // Only for this operation: a stop asked for long ago must not reach
    // the component's next use outside long work.
    struct CancelScope
    {
        ZipComponent& zip;
        ~CancelScope() { zip.Cancel = nullptr; }
    } scope{zip};
    zip.Cancel = &core.cancelFlag();
    return core.runLongWork([&zip, operation] { return (zip.*operation)(); });
}

ArchiveProgress::ArchiveProgress(Prompt& prompt, ZipComponent& zip)
    : m_prompt(prompt)
    , m_zip(zip)
{
    // The callback holds `this`, so it must not stay in the component longer than this object; the
    // destructor clears it.
    m_zip.OnProgress = [this](int percent, const QString& item, qint64 position, qint64 size) {
        // Reports that do not change the percentage are dropped: 41, 41, 42 updates the display
        // twice. The item and byte position therefore also change on display only with a new
        // percentage.
        if (percent == m_position)
            return;
        m_position = percent;
        m_prompt.progressUpdate(percent, item, position, size);
    };
    // Skipped files are deliberately passed over in silence while this object exists.
    m_zip.OnSkipped = [](const QString&, const QString&) {};
    m_prompt.progressShow();
}

ArchiveProgress::~ArchiveProgress()
{
    // The callbacks go before the display is hidden, so no late report reaches a closed progress
    // display.
    m_zip.OnProgress = nullptr;
    m_zip.OnSkipped = nullptr;
    m_prompt.progressHide();
}
