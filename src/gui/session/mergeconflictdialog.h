#pragma once

// "Conflicting Changes": another user saved values this copy changed too.
// Lists each record and field with both values and asks which to keep;
// Cancel keeps the project unsaved. The choice goes back in the request.

#include "components/language.h"
#include "session/mergeconflict.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Tf_mergeconflict : public QDialog
{
    Q_OBJECT

public:
    explicit Tf_mergeconflict(QWidget* parent = nullptr);
    void run(MergeConflictRequest& request);

private:
    QLabel* lbIntro;
    QPlainTextEdit* mmConflicts;
    QPushButton* btKeepMine;
    QPushButton* btKeepTheirs;
    QPushButton* btCancel;
    MergeKeep m_choice = MergeKeep::Theirs;
    TOrb_texts m_texts{this};
};
