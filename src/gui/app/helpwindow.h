#pragma once

// The help page shown by the program itself, for a desktop without a
// browser: a window beside the main window (not modal, so the person can
// read and work at once), links within the page followed, Back to return.

#include <QDialog>
#include <QUrl>

class QPushButton;
class QTextBrowser;
class VellumCore;
struct HelpRequest;

class Tf_help : public QDialog
{
    Q_OBJECT

public:
    Tf_help(VellumCore& core, QWidget* parent = nullptr);
    void Execute(HelpRequest& request);
    QTextBrowser* Browser() const { return m_browser; }

private:
    void follow(const QUrl& link);

    VellumCore& m_core;
    QTextBrowser* m_browser;
    QPushButton* m_back;
};
