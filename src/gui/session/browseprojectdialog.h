#pragma once

// Tf_browseforproject ("Browse for Project(s)"): the project files of the
// backup locations in a column list, for "Open Project". Lines, order and
// the picked path come from ProjectBrowser (core); the window remembers its
// place, column widths, sort column and location filter in the
// "browseproject" section of settings.ini.

#include "session/projectbrowser.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class TOrb_headercontrol;
class TOrb_listbox;
class VellumCore;

class Tf_browseforproject : public QDialog
{
    Q_OBJECT

public:
    Tf_browseforproject(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_browseforproject() override;

    // Shows the dialog modally; `execute` and `filename` carry the outcome.
    void run(BrowseProjectRequest& request);

    int sortbycol() const { return m_sortbycol; }

private:
    // Refills the location list and the project lines.
    void rebuild();
    void sortList();
    void openClicked();

    VellumCore& m_core;
    BrowseProjectRequest* m_request = nullptr;
    int m_sortbycol = 0;

    QComboBox* cbLocations;
    TOrb_headercontrol* hdProjects;
    TOrb_listbox* lbProjects;
    QPushButton* btOpen;
    QPushButton* btCancel;
};
