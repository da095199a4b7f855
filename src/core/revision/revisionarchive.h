#pragma once

// Where a revision lives and what its archive carries: the project folder in
// the backup location, the archive named by project and revision name, the
// change-notes file beside it, the archive comment; and the two pieces every
// archive operation wraps the shared component in (its archive name cleared
// on every path out, the progress display shown while it works).

#include <QString>
#include <QStringList>

class Prompt;
class VellumCore;
class ZipComponent;
struct tsettingsdata;

// The backup location joined with the project name.
QString ProjectBackupFolder(const tsettingsdata& settings, const QString& projectName);
// The project folder, the project name immediately followed by the
// revision name, and ".zip" ("Tool" and "1.2" give ".../Tool/Tool1.2.zip").
QString RevisionArchivePath(const tsettingsdata& settings, const QString& projectName, const QString& revisionName);
// The folder "view" in the data folder (made when missing), where files of
// a revision or its notes are put for the person to look at.
QString LocalCopyFolder(const tsettingsdata& settings);
// The archive path cut at its last "." with ".txt" appended.
QString ChangeNotesPath(const QString& archivePath);

// A revision name becomes part of a file name: one holding a path separator
// or ".." could make the archive land (or be deleted) outside the project
// folder. Returns the refusal to show, or an empty text for a usable name.
QString RevisionNameRefusal(const QString& revisionName);

// The comment stored in every revision archive: the product, its home page,
// the creation time and the description lines.
QString RevisionArchiveComment(double created, const QStringList& description);

// Writes the change-notes file for `archivePath` from the description (one
// line per item), logs it and opens it with the desktop's default
// application. A failed write is silent by design: the revision goes on.
bool ExportChangeNotes(VellumCore& core, const QString& archivePath, const QStringList& description);

// The progress display's text: "<item> (<position> of <size>)".
QString ArchiveProgressText(const QString& item, qint64 position, qint64 size);

// Hands the component the settings' folders for one operation and clears
// its archive name (and the check before it is replaced) again however the
// operation ends.
class ArchiveScope
{
public:
    ArchiveScope(ZipComponent& zip, const tsettingsdata& settings);
    ~ArchiveScope();
    ArchiveScope(const ArchiveScope&) = delete;
    ArchiveScope& operator=(const ArchiveScope&) = delete;

    void setArchive(const QString& archivePath);
    ZipComponent& zip() { return m_zip; }

private:
    ZipComponent& m_zip;
};

// Runs one operation of the component (&ZipComponent::Add, Extract or List)
// as long work, with the progress display shown while it runs; Cancel stops
// it (ZipErrCancelled). Every archive operation of a command goes through here.
int RunArchiveOperation(VellumCore& core, ZipComponent& zip, int (ZipComponent::*operation)());

// Shows the progress display while it lives and forwards the component's
// progress to it, only when the total percentage moves; hidden again on
// every path out.
class ArchiveProgress
{
public:
    ArchiveProgress(Prompt& prompt, ZipComponent& zip);
    ~ArchiveProgress();
    ArchiveProgress(const ArchiveProgress&) = delete;
    ArchiveProgress& operator=(const ArchiveProgress&) = delete;

private:
    Prompt& m_prompt;
    ZipComponent& m_zip;
    int m_position = -1;
};
