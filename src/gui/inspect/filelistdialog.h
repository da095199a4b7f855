#pragma once

// Tf_filelist ("Revision File Contents"): the entries of a revision archive
// with a note on each against the working copy, or, once another revision
// is picked under "Compare with:", against that revision. "Differences
// only" keeps the entries with a note, and adds the working copy's files
// the archive lacks. From the list an entry is viewed as text, compared, or
// saved elsewhere; the commands come from InspectCommands. The context menu
// takes further entries (addContextAction). The layout is filelistdialog.ui;
// the file names take the width the other columns leave and are shortened
// in the middle. Place, size, the first three column widths and the switch
// are kept in the "filelist" section.

#include "inspect/revisionfilelist.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QAction;
class QMenu;
class VellumCore;

namespace Ui {
class Tf_filelist;
}

class Tf_filelist : public QDialog
{
    Q_OBJECT

public:
    Tf_filelist(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_filelist() override;

    // Shows the window modally for the request's archive.
    void run(FileListRequest& request);

    // The archive listed, and the stored path of the selected line's entry
    // (empty when no line is selected).
    QString filename() const { return m_base.archive; }
    QString selectedEntry() const;
    // The archive that holds the selected entry: this revision's, or the
    // compared revision's for an entry only that one has.
    QString selectedEntryArchive() const;

    // Adds an entry to the list's context menu, above "Cancel".
    void addContextAction(QAction* action);
    QMenu* contextMenu() const { return pmFiles; }

    void viewAsText();
    void compareToActive();
    void compareToRevision();
    void saveFileAs();
    void sortByColumn(int column);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Lists the archive again; notes against the working copy.
    void rebuild();
    void fillRevisionChoice();
    void compareWithChanged();
    // Shows the listing for the choices made: the revision compared with,
    // and all entries or the differences only.
    void showChosen();
    void showListing(const FileListing& listing);
    void updateButtons();
    // The file names take what the other columns leave.
    void fitFilenames();
    const FileListEntry* selectedListEntry() const;
    // An entry of the working copy only is in no archive: says so.
    bool refuseWorkingCopyOnly() const;

    VellumCore& m_core;
    std::unique_ptr<Ui::Tf_filelist> m_ui;
    FileListing m_base;     // notes against the working copy
    FileListing m_compared; // notes against the revision chosen, when one is
    QVector<FileListEntry> m_workingCopyOnly;
    bool m_workingCopyOnlyRead = false;
    FileListing m_listing; // as shown
    QHash<QString, int> m_entryOfLine;
    bool m_fitting = false;

    QMenu* pmFiles;
    QAction* acCompareToRevision;
    QAction* acCancelSeparator;
};
