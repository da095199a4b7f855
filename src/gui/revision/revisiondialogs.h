#pragma once

// The revision subsystem's windows: the revision dialog (new revision,
// revision information, new release, release information) and the backup
// locations dialog. Both are created once, hidden, and remember their place
// in "settings.ini"; what they do to the records lives in core.

#include "components/language.h"

#include <QDialog>

#include <memory>

class QLabel;
class QSplitter;
class TOrb_edit;
class TOrb_grbutton;
class TOrb_listbox;
class TOrb_memo;
class VellumCore;
struct BackupLocationsRequest;
struct RevisionDialogRequest;
namespace Ui {
class Tf_newrevision;
}

class Tf_newrevision : public QDialog
{
    Q_OBJECT

public:
    Tf_newrevision(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_newrevision() override;

    void Execute(RevisionDialogRequest& request);

    // The stored height of the notes box, corrected against the panel the
    // two boxes share: a description lower than 10 pixels or notes higher
    // than the panel give the notes half of it.
    static int CorrectNotesHeight(int notesHeight, int panelHeight, int handleWidth);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void mainButtonClicked();

    VellumCore& m_core;
    std::unique_ptr<Ui::Tf_newrevision> m_ui; // newrevisiondialog.ui
    RevisionDialogRequest* m_request = nullptr;
    int m_notesHeight = -1; // from "settings.ini", applied at the first showing
    bool m_notesHeightApplied = false;
    TOrb_edit* edName;
    TOrb_edit* edModifier;
    QLabel* lbDate;
    TOrb_edit* edHours;
    QSplitter* splitter;
    TOrb_memo* meDescription;
    TOrb_memo* meNotes;
    TOrb_edit* edTestedBy;
    TOrb_edit* edAcceptedBy;
    TOrb_grbutton* btMain;
    TOrb_grbutton* btCancel;
    TOrb_texts m_texts{this};
};

class Tf_backuplocations : public QDialog
{
    Q_OBJECT

public:
    Tf_backuplocations(VellumCore& core, QWidget* parent = nullptr);

    void Execute(BackupLocationsRequest& request);

private:
    // What showing the dialog does: the list from the settings, the field empty.
    void refill();

    VellumCore& m_core;
    TOrb_listbox* lbLocations;
    TOrb_edit* edLocation;
};
