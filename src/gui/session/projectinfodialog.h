#pragma once

// Tf_newproject: the project information dialog of "New Project" and
// "Project Information". The rules live in ProjectInfoForm (core); this
// window shows its fields, hands edits back and keeps its place in the
// "proform" section of settings.ini.

#include "session/projectinfo.h"

#include <QDialog>

class TOrb_checkbox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class VellumCore;

class Tf_newproject : public QDialog
{
    Q_OBJECT

public:
    Tf_newproject(VellumCore& core, QWidget* parent = nullptr);

    // Shows the dialog modally for the request; its fields carry the outcome.
    void run(ProjectInfoRequest& request);

    const ProjectInfoForm& form() const { return m_form; }

private:
    void toControls();
    void fromControls();
    void mainButtonClicked();
    void browseClicked();

    VellumCore& m_core;
    ProjectInfoForm m_form;
    ProjectInfoRequest* m_request = nullptr;

    QComboBox* cbLocation;
    QTabWidget* pages;
    QLineEdit* edName;
    QLineEdit* edPublisher;
    QLineEdit* edCreator;
    QLabel* lbDate;
    QPlainTextEdit* meDescription;
    QLineEdit* edShortDescr;
    QLineEdit* edState;
    QLineEdit* edComments;
    TOrb_checkbox* cbAllowUpdate;
    TOrb_checkbox* cbAllowDistRevisions;
    TOrb_checkbox* cbRequireTested;
    TOrb_checkbox* cbRequireAccepted;
    TOrb_checkbox* cbAllowDelete;
    QPlainTextEdit* meEmails;
    QLineEdit* edSourceFolder;
    QPushButton* btBrowse;
    QPlainTextEdit* meExclude;
    QPlainTextEdit* meNotes;
    QPushButton* btMain;
    QPushButton* btCancel;
};

// The lines of a multi-line edit as a memo holds them: none for an empty
// text, and a final line break adds no empty line.
QStringList MemoLines(const QString& text);
