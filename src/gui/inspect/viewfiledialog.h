#pragma once

// TF_ViewFile ("View File"): one file of a revision as plain text, which the
// person may edit and save under another name. It stays above the other
// windows and opens centred on the main window; its size is kept in the
// "viewfile" section.

#include "inspect/fileviewer.h"

#include <QDialog>

class QPushButton;
class TOrb_richedit;
class VellumCore;

class TF_ViewFile : public QDialog
{
    Q_OBJECT

public:
    TF_ViewFile(VellumCore& core, QWidget* parent = nullptr);

    void run(ViewFileRequest& request);
    // The shown text as lines.
    QStringList lines() const;
    void saveFileAs();

protected:
    void showEvent(QShowEvent* event) override;

private:
    VellumCore& m_core;
    QString m_filename;
    TextFormat m_format;
    bool m_binary = false;

    TOrb_richedit* reText;
    QPushButton* btSaveFileAs;
    QPushButton* btClose;
};
