/*
 * Fills the project dialog's controls from a request and writes the person's answers back, with
 * one field table deciding what is copied, listed and settable. open() must run first: it builds
 * the fields that browse(), confirm() and SetProjectInfoField() then change or read. Nothing
 * reaches the request's project from the controls until confirm(), and the caller acts on it only
 * when `execute` is set.
 */
#include "projectinfo.h"

#include "model/filenames.h"
#include "model/projectfields.h"

#include "app/settings.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/localeformat.h"
#include "common/textutils.h"

#include <QFileInfo>

// The settings are kept by reference, so they must outlive the form; open() sees their values as
// they are at each showing.
ProjectInfoForm::ProjectInfoForm(const tsettingsdata& settings)
    : m_settings(settings)
{
}

QString ProjectInfoForm::missingLocationQuestion()
{
    return QStringLiteral("Are you sure to continue without having project location defined?\n"
                          "Unless you have project location defined,\n"
                          "creating new revisions is not possible.");
}

namespace {

using ProjectFields::Field;
using P = tprojectrecord;

// Built once and kept for the program's life, so the row pointers handed out by settableField()
// stay valid.
const QVector<Field<P>>& formRows()
{
    static const QVector<Field<P>> rows = ProjectFields::formFields(ProjectFields::projectHead());
    return rows;
}

} // namespace

// The `location` row is recognised by its member pointer, converted to the row's own member type
// so that the two can be compared.
void CopyProjectInfoFields(const tprojectrecord& from, tprojectrecord& to, bool withSourceFolder)
{
    for (const Field<P>& f : formRows()) {
        if (withSourceFolder || f.member != decltype(f.member)(&P::location))
            ProjectFields::copyValue(f, from, to);
    }
}

void ProjectInfoForm::open(ProjectInfoRequest& request)
{
    request.execute = false;
    request.backuplocation.clear();
    ProjectInfoFields f;
    f.nameEnabled = request.nameEnabled;
    tprojectrecord& v = f.values;

    if (request.isNew) {
        ResetProject(request.project);
        f.locations = QStringList(m_settings.backuplocation.cbegin(), m_settings.backuplocation.cend());
        // With no backup locations the index is -1, and locationText() then gives an empty string.
        f.locationIndex = f.locations.isEmpty() ? -1 : 0;
        f.locationEnabled = true;
        f.caption = QStringLiteral("New Project");
        // Copied before the defaults below, which would otherwise be overwritten by the values of
        // the reset record.
        CopyProjectInfoFields(request.project, v);
        v.creator = m_settings.user;
        v.state = QStringLiteral("Started");
        v.excludefilter = JoinCaretList({QStringLiteral("*.bak"), QStringLiteral("*.~*")});
        f.dateText = LocaleFormat::DateTimeToStr(Clock::now());
        v.allowdelete = false;
        v.allowupdate = true;
        v.allowdistrevisions = false;
        v.requiretestforrelease = true;
        v.requireacceptedforrelease = false;
        f.mainButtonCaption = QStringLiteral("Create");
        // The person making the project is its creator, so the creator-only options are open.
        f.optionsEnabled = true;
    } else {
        const tprojectrecord& p = request.project;
        f.locations = QStringList{m_settings.projectpath};
        f.locationIndex = 0;
        f.locationEnabled = false;
        f.caption = QStringLiteral("Project Info");
        CopyProjectInfoFields(p, v);
        f.dateText = LocaleFormat::DateTimeToStr(p.date);
        // Replaces the location just copied: with custom locations allowed, the dialog shows this
        // user's own folder rather than the project's.
        v.location = m_settings.allowcustomizelocation ? GetProjectLocationForUser(p, m_settings.user) : p.location;
        f.mainButtonCaption = QStringLiteral("Apply");
        // Only the creator decides how the project is run and where its sources are.
        f.optionsEnabled = m_settings.user == p.creator;
    }
    fields = f;
}

void ProjectInfoForm::browse(Prompt& prompt)
{
    QString& folder = fields.values.location;
    if (!QFileInfo(folder).isDir())
        folder.clear();
    const QString chosen = BrowseForFolder(prompt, QStringLiteral("Select project's folder"), folder, true);
    if (!chosen.isEmpty())
        folder = GetUniversalName(chosen);
}

// The request's project is filled before the checks, so after a refusal it already holds the
// edits; `execute`, cleared by open() and set last, is what tells the caller to use them.
bool ProjectInfoForm::confirm(ProjectInfoRequest& request, Prompt& prompt)
{
    tprojectrecord& p = request.project;
    CopyProjectInfoFields(fields.values, p);
    p.date = Clock::now();
    request.backuplocation = fields.locationText();

    // The name becomes a folder in the backup location.
    if (request.isNew) {
        const QString refusal = ProjectNameRefusal(p.name);
        if (!refusal.isEmpty()) {
            prompt.error(refusal);
            return false;
        }
    }
    // The question comes up only for an empty source folder while source backup is on.
    if (p.location.isEmpty() && !m_settings.nosourcebackup && !prompt.question(missingLocationQuestion()))
        return false;
    request.execute = true;
    return true;
}

namespace {

// The name is the project's folder: given once by New Project, never set as a field.
const Field<P>* settableField(const QString& key)
{
    // Null both for an unknown key and for the name's row, so callers refuse the two alike.
    const Field<P>* field = ProjectFields::formField(formRows(), key);
    return field && field->member != decltype(field->member)(&P::name) ? field : nullptr;
}

} // namespace

QStringList ProjectInfoFieldKeys()
{
    QStringList keys;
    for (const Field<P>& f : formRows()) {
        // The same test that SetProjectInfoField() applies, so its error message lists exactly the
        // keys it knows.
        if (settableField(f.form))
            keys << f.form;
    }
    return keys;
}

bool SetProjectInfoField(ProjectInfoFields& fields, const QString& key, const QString& value, QString* error)
{
    const auto refuse = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const Field<P>* field = settableField(key);
    if (!field)
        return refuse(QStringLiteral("unknown field \"") + key + QStringLiteral("\" (known: ")
                      + ProjectInfoFieldKeys().join(QStringLiteral(", ")) + QStringLiteral(")"));
    // Relies on open() having compared the user with the creator; checked before the value is
    // parsed, so a refusal leaves the fields untouched.
    if (field->creatorOnly && !fields.optionsEnabled)
        return refuse(QStringLiteral("only the project's creator (") + fields.values.creator
                      + QStringLiteral(") may change ") + key);
    return ProjectFields::setFromText(*field, fields.values, value, error);
}
