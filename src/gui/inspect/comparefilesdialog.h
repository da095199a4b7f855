#pragma once

// Tf_comparefiles ("Compare Files"): two file fields with "Open", "Compare"
// with a progress bar, the result list under its "#1"/"#2" header, the
// status text and "Next". The comparison runs on a worker thread, so the
// window keeps painting and the progress bar moves; closing the window
// stops it. Place and size are kept in the "comparefiles" section.

#include "inspect/filecomparison.h"

#include "components/language.h"

#include <QDialog>

#include <atomic>
#include <memory>

class CompareResultModel;
class CompareResultView;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QThread;
class TOrb_headercontrol;
class TOrb_progressbar;
class Tf_selectedlines;
class VellumCore;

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
    // Selects the next line only one file holds; "No difference found." when none.
    void goToNextDifference();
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

    VellumCore& m_core;
    bool fcomparerunning = false;
    int fdifferencesfound = 0;
    std::atomic<bool> m_cancel{false};
    QThread* m_worker = nullptr;

    QLineEdit* edFile1;
    QLineEdit* edFile2;
    QPushButton* btOpen1;
    QPushButton* btOpen2;
    QPushButton* btCompare;
    TOrb_progressbar* pbCompare;
    TOrb_headercontrol* hdResult;
    CompareResultView* lbResult;
    CompareResultModel* m_model;
    QLabel* lbStatus;
    TOrb_texts m_texts{this};
    QPushButton* btNext;
    QMenu* pmResult;
    Tf_selectedlines* m_selectedLines;
};
