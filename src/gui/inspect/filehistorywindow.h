#pragma once

// Tf_filehistory ("File History"): one file through the revisions of the
// project, oldest first, with its size, entry date and CRC and where it
// appeared, changed or disappeared. Two versions selected are compared in
// the comparison window; one is saved elsewhere. The archives are read off
// the window's thread, so the window paints while a long history is
// gathered; closing it stops the reading. Place and size are kept in the
// "filehistory" section.

#include "revision/filehistory.h"

#include "common/offthread.h"
#include "components/language.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;
class VellumCore;

class Tf_filehistory : public QDialog
{
    Q_OBJECT

public:
    Tf_filehistory(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_filehistory() override;

    void run(FileHistoryRequest& request);

    bool reading() const { return m_reading.running(); }
    const QVector<FileVersion>& versions() const { return m_versions; }
    void compareSelected();
    void saveSelected();

protected:
    void done(int result) override;

private:
    // The column captions, in the language shown now.
    void showColumnCaptions();
    void readingFinished();
    void updateButtons();
    // The selected versions, oldest first.
    QVector<const FileVersion*> selectedVersions() const;

    VellumCore& m_core;
    QString m_path;
    QVector<FileVersion> m_versions;
    OffThreadJob m_reading;

    QLabel* lbPath;
    QLabel* lbStatus;
    TOrb_texts m_texts{this};
    QTreeWidget* lvVersions;
    QPushButton* btCompare;
    QPushButton* btSaveFileAs;
    QPushButton* btClose;
};
