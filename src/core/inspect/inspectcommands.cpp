/*
 * Shows what a revision's archive holds and carries out the file list's commands on one of its
 * entries. Each entry command takes the same path: the entry is extracted into the work folder
 * through the core's shared zip component, handed as a plain path to a dialog or a copy, and
 * deleted once that returns. A false result means that nothing was selected, the person backed
 * out, or an error box has already been shown, so callers need not report it again. Revision
 * order, where it matters, is the index in the project's revision list.
 */
#include "inspectcommands.h"

#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/fileutils.h"
#include "common/zip/zipcomponent.h"
#include "common/zip/zipnames.h"
#include "inspect/filecomparison.h"
#include "inspect/fileviewer.h"
#include "inspect/revisionfilelist.h"
#include "model/filenames.h"
#include "model/projectrecords.h"
#include "revision/revisionarchive.h"
#include "storage/backupstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString joinNative(const QString& folder, const QString& name)
{
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

// Work copies go to the trash, silently, like everything the program
// deletes; where no trash takes them (another file system, no trash at
// all) they are removed, so none is left behind.
void removeWorkCopy(const QString& path)
{
    if (!ShellDeleteFiles(path, false, false, true))
        QFile::remove(path);
}

} // namespace

InspectCommands::InspectCommands(VellumCore& core)
    : m_core(core)
{
}

// Opens the file list for the selected revision, having first checked that its archive exists. The
// dialog gets only the archive's path and reads the contents for itself.
bool InspectCommands::viewFiles()
{
    const tprojectrecord& p = m_core.project;
    const int index = m_core.selectedRevisionIndex();
    if (index < 0)
        return false;
    const QString name = p.revision.at(index).name;
    // Both names go into the archive path, so they are checked before RevisionArchivePath builds
    // it. The revision's name is tested only when the project's passed, which gives one error box
    // at most.
    QString refusal = ProjectNameRefusal(p.name);
    if (refusal.isEmpty())
        refusal = RevisionNameRefusal(name);
    if (!refusal.isEmpty()) {
        m_core.prompt().error(refusal);
        return false;
    }
    const QString archive = RevisionArchivePath(m_core.settings, p.name, name);
    // Asking a store can take a while and so runs as long work; a local file is looked up
    // directly.
    const bool found = IsObjectStorePath(archive) ? m_core.runLongWork([&archive] { return StoredFileExists(archive); })
                                                  : QFileInfo(archive).isFile();
    if (!found) {
        m_core.prompt().error(QStringLiteral("Failed to locate file\n") + archive);
        return false;
    }
    FileListRequest request;
    request.filename = archive;
    m_core.prompt().showDialog(request);
    return true;
}

bool InspectCommands::compareFiles()
{
    CompareFilesRequest request;
    m_core.prompt().showDialog(request);
    return true;
}

// A result of ZipOk is not taken as proof that a file was written: the path returned is worked out
// from the name, not looked up. Callers check for the file themselves, extractForUse for the
// viewers and saveFileAs after its own call.
QString InspectCommands::extractEntry(const QString& archive, const QString& entryName, const QString& folder)
{
    QString bare;
    QString reason;
    // The bare name also decides the path returned: "src/main.c" extracted into the folder "view"
    // comes back as "main.c" directly inside it. A refused name stops here, before the zip
    // component is touched.
    if (!SafeEntryBareName(entryName, bare, reason)) {
        m_core.prompt().error(QStringLiteral("Entry \"%1\" cannot be extracted: %2.").arg(entryName, reason));
        return QString();
    }
    ArchiveScope scope(m_core.zip, m_core.settings);
    scope.setArchive(archive);
    ZipComponent& zip = m_core.zip;
    // The component is shared, with RevisionFileList::read among others, so the mask, the
    // exclusions, the target folder and the options are all set for this one entry instead of
    // relying on what an earlier use left.
    zip.FSpecArgs = entryName;
    zip.FSpecArgsExcl.clear();
    zip.ExtrBaseDir = folder;
    zip.ExtrOptions =
        ZipExtrOption::Overwrite | ZipExtrOption::Freshen | ZipExtrOption::Update | ZipExtrOption::NTFSTimes;
    // Off the window's thread, with Cancel: a large entry (or one on a store) takes a while.
    const int result = RunArchiveOperation(m_core, zip, &ZipComponent::Extract);
    if (result != ZipOk) {
        m_core.prompt().error(zip.ErrMessage());
        return QString();
    }
    return joinNative(folder, bare);
}

QString InspectCommands::extractForUse(const QString& archive, const QString& entryName, const QString& folder)
{
    const QString path = extractEntry(archive, entryName, folder);
    if (path.isEmpty())
        return QString();
    if (!QFileInfo(path).isFile()) {
        m_core.prompt().error(QStringLiteral("Failed to locate extracted file:\n") + path);
        return QString();
    }
    return path;
}

bool InspectCommands::viewAsText(const QString& archive, const QString& entryName)
{
    if (entryName.isEmpty())
        return false;
    const QString path = extractForUse(archive, entryName, RevisionFileList::workFolder(m_core.settings));
    if (path.isEmpty())
        return false;
    ViewFileRequest request;
    request.filename = path;
    m_core.prompt().showDialog(request);
    // The request carries only a path, so the copy has to stay on disk until showDialog has
    // returned.
    removeWorkCopy(path);
    return true;
}

// Builds the archive path of each revision in turn and compares it with the one given. Both sides
// go through absoluteFilePath, so a relative and an absolute spelling of one path still match.
int InspectCommands::revisionOfArchive(const QString& archive) const
{
    const tprojectrecord& p = m_core.project;
    const QString wanted = QFileInfo(archive).absoluteFilePath();
    for (qsizetype i = 0; i < p.revision.size(); ++i) {
        if (QFileInfo(RevisionArchivePath(m_core.settings, p.name, p.revision.at(i).name)).absoluteFilePath() == wanted)
            return int(i);
    }
    return -1;
}

QString InspectCommands::entryTitle(const QString& archive, const QString& entryName) const
{
    const int index = revisionOfArchive(archive);
    // An archive that belongs to no revision of the project is named after its file, without the
    // last extension: "demo-1.0.zip" gives "demo-1.0".
    const QString revision =
        index >= 0 ? m_core.project.revision.at(index).name : QFileInfo(archive).completeBaseName();
    return revision + QStringLiteral(": ") + entryName;
}

bool InspectCommands::compareToActive(const QString& archive, const QString& entryName)
{
    if (entryName.isEmpty())
        return false;
    const QString path = extractForUse(archive, entryName, RevisionFileList::workFolder(m_core.settings));
    if (path.isEmpty())
        return false;
    // The revision, older, on the left; the same working copy the list's
    // notes speak of on the right.
    CompareFilesRequest request;
    request.file1 = path;
    request.title1 = entryTitle(archive, entryName);
    // The working copy keeps the entry's folders, unlike the extracted side, so the full entry
    // name is joined here. This is the person's own file: only the extracted copy is removed
    // below.
    request.file2 = joinNative(GetProjectLocationForUser(m_core.project, m_core.settings.user), entryName);
    request.title2 = QStringLiteral("Working copy: ") + request.file2;
    m_core.prompt().showDialog(request);
    removeWorkCopy(path);
    return true;
}

bool InspectCommands::compareToRevision(const QString& archive, const QString& otherArchive, const QString& entryName)
{
    if (entryName.isEmpty())
        return false;
    // The older revision on the left, whichever the person picked first.
    if (revisionOfArchive(otherArchive) > revisionOfArchive(archive))
        return compareToRevision(otherArchive, archive, entryName);
    const QString folder = RevisionFileList::workFolder(m_core.settings);
    const QString mine = extractForUse(archive, entryName, folder);
    if (mine.isEmpty())
        return false;
    // Both copies carry the entry's name: the other revision's goes one level down.
    const QString below = folder + QStringLiteral("/compare");
    QDir().mkpath(below);
    const QString theirs = extractForUse(otherArchive, entryName, below);
    if (theirs.isEmpty()) {
        // The first copy is already on disk when the second extraction fails, so it has to be
        // removed on this way out too.
        removeWorkCopy(mine);
        return false;
    }
    CompareFilesRequest request;
    request.file1 = theirs;
    request.title1 = entryTitle(otherArchive, entryName);
    request.file2 = mine;
    request.title2 = entryTitle(archive, entryName);
    m_core.prompt().showDialog(request);
    removeWorkCopy(mine);
    removeWorkCopy(theirs);
    return true;
}

bool InspectCommands::saveFileAs(const QString& archive, const QString& entryName)
{
    if (entryName.isEmpty())
        return false;
    Prompt& prompt = m_core.prompt();
    QString bare;
    QString reason;
    SafeEntryBareName(entryName, bare, reason);
    FileDialogRequest request;
    request.startFolder = m_core.project.location;
    request.proposedName = bare;
    const QString chosen = prompt.saveFileName(request);
    if (chosen.isEmpty())
        return false;
    if (QFileInfo::exists(chosen) && !prompt.question(QStringLiteral("Overwrite existing file?"), DefaultButton::No))
        return false;
    // Through the work folder, so the file lands under the name the person
    // chose: extracting straight into the chosen folder would write the
    // archive's name there, over a file nobody was asked about.
    const QString path = extractEntry(archive, entryName, RevisionFileList::workFolder(m_core.settings));
    if (path.isEmpty())
        return false;
    // The copy's own result is not enough for success: the chosen file must also be there
    // afterwards. The work copy is removed between the two checks, so it goes on failure as well.
    const bool copied = QFileInfo(path).isFile() && ShellCopyFiles(path, chosen, false, false, false, false);
    QFile::remove(path);
    if (!copied || !QFileInfo(chosen).isFile()) {
        prompt.error(QStringLiteral("Error occured while extracting file."));
        return false;
    }
    prompt.information(QStringLiteral("File extracted succesfully."));
    return true;
}
