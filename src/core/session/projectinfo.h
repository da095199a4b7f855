#pragma once

// The project information dialog (Tf_newproject) without its widgets: the
// public fields it exchanges with "New Project" and "Project Information"
// (ProjectInfoRequest), and the form's own rules (ProjectInfoForm): what
// the controls show when it opens, which of them the person may change,
// the Browse button and the main button with its missing-location question.
// The window only copies these values to and from its controls.

#include "app/prompt.h"
#include "model/projectrecords.h"

#include <QString>
#include <QStringList>

struct tsettingsdata;

struct ProjectInfoRequest : DialogRequest
{
    bool isNew = false;     // true: new-project mode; false: information mode
    tprojectrecord project; // the dialog's working copy
    QString backuplocation; // new mode: the backup location chosen
    // Set by "Project Information": a project's name is not changed there.
    bool nameEnabled = true;
};

// What each control shows, and what the person left in it. The fields the
// dialog edits are those rows of the project table that name the form
// (ProjectFields::projectHead, `edited`); they live in `values`, the Source
// Folder being its `location`.
struct ProjectInfoFields
{
    QString caption;       // "New Project" / "Project Info"
    QStringList locations; // the "Location" list
    int locationIndex = -1;
    bool locationEnabled = false;
    QString dateText; // the read-only "Date" label
    tprojectrecord values;
    QString mainButtonCaption; // "Create" / "Apply"
    // The fields only the creator changes, and "Browse".
    bool optionsEnabled = true;
    bool nameEnabled = true;

    QString locationText() const { return locations.value(locationIndex); }
};

class ProjectInfoForm
{
public:
    explicit ProjectInfoForm(const tsettingsdata& settings);

    // Rebuilds the controls from the request (each time the dialog is
    // shown); clears `execute` and `backuplocation`, and in new mode the
    // request's project.
    void open(ProjectInfoRequest& request);

    ProjectInfoFields fields;

    // "Browse": the folder picker for the Source Folder; the field keeps its
    // text when the picker is cancelled.
    void browse(Prompt& prompt);

    // The main button: reads the controls into the request and asks about a
    // missing source folder. True when the dialog closes (`execute` set);
    // false when the person chose to stay.
    bool confirm(ProjectInfoRequest& request, Prompt& prompt);

    static QString missingLocationQuestion();

private:
    const tsettingsdata& m_settings;
};

// The fields of the dialog's form, copied between records. The Source
// Folder (`location`) has rules of its own when "Project Information"
// applies it, so that copy may leave it out.
void CopyProjectInfoFields(const tprojectrecord& from, tprojectrecord& to, bool withSourceFolder = true);

// The fields "Project Information" lets a person set outside the dialog
// (vellum-cli), by their record names. False, with `error` set, for an
// unknown key, a field this person or this mode may not change, or a value
// that is not one of its type (a Boolean: "1"/"0", "true"/"false",
// "yes"/"no", "on"/"off"). Multi-line fields take "\n" between lines.
bool SetProjectInfoField(ProjectInfoFields& fields, const QString& key, const QString& value, QString* error);
QStringList ProjectInfoFieldKeys();
