#pragma once

// Tf_comparefiles ("Compare Files"): two file fields with "Open", "Compare"
// with a progress bar, the result list under its "#1"/"#2" header with what
// each side is above it, the status text, "Previous" and "Next". The
// layout is comparefilesdialog.ui. The comparison runs off the window's
// thread, so the window keeps painting and the progress bar moves; closing
// the window stops it. Place and size are kept in the "comparefiles" section.

#include "inspect/filecomparison.h"

#include "common/offthread.h"
#include "components/language.h"

#include <QDialog>

#include <memory>

class CompareResultModel;
class QLineEdit;
class QMenu;
class Tf_selectedlines;
class VellumCore;

namespace Ui {
class Tf_comparefiles;
}

class Tf_comparefiles : public QDialog
{
    Q_OBJECT

public:
    Tf_comparefiles(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_comparefiles() override;

    // Shows the window modally with the request's two files.
    void run(CompareFilesRequest& request);

    // "Compare": nothing while a comparison runs.
    void compare();
    // Selects the next (previous) line only one file holds; "No difference
    // found." when there is none that way.
    void goToNextDifference();
    void goToPreviousDifference();
    void showSelectedLines();

    bool comparing() const { return fcomparerunning; }
    int differencesFound() const { return fdifferencesfound; }
    CompareResultModel* resultModel() const { return m_model; }
    Tf_selectedlines* selectedLinesWindow() const { return m_selectedLines; }

Q_SIGNALS:
    // A comparison ended (finished, failed or stopped).
    void compareFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void chooseFile(QLineEdit* field);
    void compared(const std::shared_ptr<FileComparison>& comparison);
    void stopComparing();
    void halveColumns();
    // What each side is: the request's title while its field still names
    // the request's file, else the field's path.
    QString title(int side) const;
    void selectDifference(int row);
    int selectedRow() const;

    VellumCore& m_core;
    std::unique_ptr<Ui::Tf_comparefiles> m_ui;
    bool fcomparerunning = false;
    int fdifferencesfound = 0;
    OffThreadJob m_comparison;
    // The window is closing: what the stopped comparison found is not told.
    bool m_stopping = false;
    TOrb_texts m_texts{this};
    QString m_requestFiles[2];
    QString m_requestTitles[2];

    CompareResultModel* m_model;
    QMenu* pmResult;
    Tf_selectedlines* m_selectedLines;
};
