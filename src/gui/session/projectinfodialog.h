#pragma once

// Tf_newproject: the project information dialog of "New Project" and
// "Project Information". The rules live in ProjectInfoForm (core); this
// window shows its fields, hands edits back and keeps its place in the
// "proform" section of settings.ini. Its layout is projectinfodialog.ui.

#include "components/language.h"
#include "session/projectinfo.h"

#include <QDialog>

#include <memory>

class VellumCore;

namespace Ui {
class Tf_newproject;
}

class Tf_newproject : public QDialog
{
    Q_OBJECT

public:
    Tf_newproject(VellumCore& core, QWidget* parent = nullptr);
    ~Tf_newproject() override;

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

    // The layout, from projectinfodialog.ui.
    std::unique_ptr<Ui::Tf_newproject> m_ui;
    TOrb_texts m_texts;
};
