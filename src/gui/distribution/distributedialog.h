#pragma once

// Tf_distribute ("Distribute from Release"): the entries of a revision
// archive on the left, the destination pane on the right, the run with its
// two progress bars below. Every rule lives in the core (Distribution,
// Destinations); the window shows and forwards. It keeps its place, the
// list width and the two switches in the "distribute" section of
// settings.ini.

#include "components/language.h"
#include "distribution/destinations.h"
#include "distribution/distribution.h"

#include <QDialog>

#include <memory>

class TOrb_checkbox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TOrb_progressbar;
class VellumCore;
namespace Ui {
class Tf_distribute;
}

class Tf_distribute : public QDialog
{
    Q_OBJECT

public:
    Tf_distribute(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_distribute() override;

    // Shows the dialog modally for the request's archive.
    void Execute(DistributeRequest& request);

    // The run of the current showing (null while hidden).
    Distribution* distribution() const { return m_run.get(); }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // What activating the dialog does: summary, destination list, status
    // line, echo of the chosen entries, empty fields.
    void refresh();
    void refreshSelection();
    void fillFields(int row);
    void clearFields();
    DestinationFields fields() const;
    void hostChanged();
    void runningChanged(bool running);
    void destinationOperation(bool changed);
    int destinationRow() const;
    void closeIfAsked();

    VellumCore& m_core;
    std::unique_ptr<Ui::Tf_distribute> m_ui;
    std::unique_ptr<Distribution> m_run;

    QLabel* lbFilename;
    QLabel* lbSummary;
    QSplitter* spLists;
    QListWidget* lbEntries;
    QPlainTextEdit* meSelected;
    QListWidget* lbDestinations;
    QLineEdit* edHost;
    QLineEdit* edPort;
    QLineEdit* edUsername;
    QLineEdit* edPassword;
    QLineEdit* edFolder;
    QPushButton* btBrowse;
    QPushButton* btDistributeSel;
    TOrb_checkbox* cbIncludeNotes;
    TOrb_checkbox* cbIncludeSubFolders;
    QLabel* lbStatus;
    TOrb_texts m_texts{this};
    TOrb_progressbar* pbDestinations;
    TOrb_progressbar* pbFile;
    QPushButton* btDistribute;
    QPushButton* btClose;
    QWidget* m_panes;
    int m_listWidth = 0;       // the stored width, applied at the first showing
    bool m_closeAsked = false; // Close during a run: closes when it has stopped
};
