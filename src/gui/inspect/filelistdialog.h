#pragma once

// Tf_filelist ("Revision File Contents"): the entries of a revision archive
// with a note on each against the working copy, or, once another revision
// is picked under "Compare with:", against that revision. From the list an
// entry is viewed as text, compared, or saved elsewhere; the commands come
// from InspectCommands. The context menu takes further entries
// (addContextAction). Place, size and the first three column widths are
// kept in the "filelist" section.

#include "inspect/revisionfilelist.h"

#include <QDialog>
#include <QHash>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class TOrb_headercontrol;
class TOrb_listbox;
class VellumCore;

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
    QString filename() const { return m_listing.archive; }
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

private:
    // Lists the archive again; notes against the working copy.
    void rebuild();
    void fillRevisionChoice();
    void compareWithChanged();
    void showListing(const FileListing& listing);
    void updateButtons();

    VellumCore& m_core;
    FileListing m_base;    // notes against the working copy
    FileListing m_listing; // as shown
    QHash<QString, int> m_entryOfLine;

    QLabel* lbFileName;
    QLabel* lbFileSize;
    QLabel* lbDateTime;
    QComboBox* cbCompareWith;
    TOrb_headercontrol* hdFiles;
    TOrb_listbox* lbFiles;
    QPushButton* btViewAsText;
    QPushButton* btCompareToActive;
    QPushButton* btCompareToRevision;
    QPushButton* btSaveFileAs;
    QPushButton* btClose;
    QMenu* pmFiles;
    QAction* acCompareToRevision;
    QAction* acCancelSeparator;
};
