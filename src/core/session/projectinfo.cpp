/*
 * Moves project data between a request's record and the plain field values that a dialog or a
 * command line edits. open() fills `fields` from the settings and the record, browse() or
 * SetProjectInfoField() change them, and confirm() writes them back and sets `execute` when the
 * result may be used. Texts of several lines are string lists in the fields and joined caret lists
 * in the record. Whether the options and the source folder may change is settled in open() and
 * kept in optionsEnabled, which SetProjectInfoField() obeys.
 */
#include "projectinfo.h"

#include "model/filenames.h"

#include "app/settings.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/localeformat.h"
#include "common/textutils.h"

#include <QFileInfo>

// The settings are kept by reference: they must outlive the form, and open() and confirm() see
// their current values.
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

void ProjectInfoForm::open(ProjectInfoRequest& request)
{
    // Stays false unless confirm() succeeds, so a dialog closed any other way leaves nothing to
    // carry out.
    request.execute = false;
    request.backuplocation.clear();
    // Built from defaults and assigned at the end, so nothing from an earlier showing survives.
    ProjectInfoFields f;
    f.nameEnabled = request.nameEnabled;

    if (request.isNew) {
        ResetProject(request.project);
        f.locations = QStringList(m_settings.backuplocation.cbegin(), m_settings.backuplocation.cend());
        // With no backup locations the index is -1, and locationText() then yields an empty
        // string.
        f.locationIndex = f.locations.isEmpty() ? -1 : 0;
        f.locationEnabled = true;
        f.caption = QStringLiteral("New Project");
        f.creator = m_settings.user;
        f.state = QStringLiteral("Started");
        f.excludes = QStringList{QStringLiteral("*.bak"), QStringLiteral("*.~*")};
        f.dateText = LocaleFormat::DateTimeToStr(Clock::now());
        f.allowdelete = false;
        f.allowupdate = true;
        f.allowdistrevisions = false;
        f.requiretestforrelease = true;
        f.requireacceptedforrelease = false;
        f.mainButtonCaption = QStringLiteral("Create");
        f.optionsEnabled = true;
    } else {
        const tprojectrecord& p = request.project;
        // An existing project stays where it is: the list has this single entry and is disabled,
        // and confirm() hands the same path back as `backuplocation`.
        f.locations = QStringList{m_settings.projectpath};
        f.locationIndex = 0;
        f.locationEnabled = false;
        f.caption = QStringLiteral("Project Info");
        f.name = p.name;
        f.publisher = p.publisher;
        f.creator = p.creator;
        f.dateText = LocaleFormat::DateTimeToStr(p.date);
        f.description = SplitCaretList(p.description);
        f.shortdescr = p.shortdescr;
        f.state = p.state;
        f.comments = p.comments;
        f.emails = SplitCaretList(p.emails);
        f.excludes = SplitCaretList(p.excludefilter);
        f.notes = SplitCaretList(p.notes);
        f.sourceFolder = m_settings.allowcustomizelocation ? GetProjectLocationForUser(p, m_settings.user) : p.location;
        f.allowupdate = p.allowupdate;
        f.allowdistrevisions = p.allowdistrevisions;
        f.requiretestforrelease = p.requiretestforrelease;
        f.requireacceptedforrelease = p.requireacceptedforrelease;
        f.allowdelete = p.allowdelete;
        f.mainButtonCaption = QStringLiteral("Apply");
        // Only the creator decides how the project is run and where its sources are.
        f.optionsEnabled = m_settings.user == p.creator;
    }
    fields = f;
}

void ProjectInfoForm::browse(Prompt& prompt)
{
    if (!QFileInfo(fields.sourceFolder).isDir())
        fields.sourceFolder.clear();
    const QString chosen =
        BrowseForFolder(prompt, QStringLiteral("Select project's folder"), fields.sourceFolder, true);
    if (!chosen.isEmpty())
        fields.sourceFolder = GetUniversalName(chosen);
}

// The record is filled before the checks run, so after a false return the request already holds
// the edited values; `execute` tells whether they may be used.
bool ProjectInfoForm::confirm(ProjectInfoRequest& request, Prompt& prompt)
{
    tprojectrecord& p = request.project;
    p.name = fields.name;
    p.publisher = fields.publisher;
    p.creator = fields.creator;
    p.description = JoinCaretList(fields.description);
    p.shortdescr = fields.shortdescr;
    p.state = fields.state;
    p.comments = fields.comments;
    p.allowupdate = fields.allowupdate;
    p.allowdistrevisions = fields.allowdistrevisions;
    p.requiretestforrelease = fields.requiretestforrelease;
    p.requireacceptedforrelease = fields.requireacceptedforrelease;
    p.allowdelete = fields.allowdelete;
    p.emails = JoinCaretList(fields.emails);
    p.location = fields.sourceFolder;
    p.excludefilter = JoinCaretList(fields.excludes);
    p.notes = JoinCaretList(fields.notes);
    // The time of confirming replaces the old date; dateText is for display and is not read back.
    p.date = Clock::now();
    request.backuplocation = fields.locationText();

    // The name becomes a folder in the backup location.
    if (request.isNew) {
        // An empty refusal means the name is accepted. Existing projects skip this check.
        const QString refusal = ProjectNameRefusal(p.name);
        if (!refusal.isEmpty()) {
            prompt.error(refusal);
            return false;
        }
    }
    // The question comes up only when the source folder is empty and nosourcebackup is off;
    // answering no keeps the dialog open.
    if (p.location.isEmpty() && !m_settings.nosourcebackup && !prompt.question(missingLocationQuestion()))
        return false;
    request.execute = true;
    return true;
}

namespace {

// The kind decides which checks a value must pass: Option needs a Boolean, Option and Folder need
// optionsEnabled, and Lines alone may contain line breaks.
enum class FieldKind { Text, Lines, Option, Folder };

struct FieldInfo
{
    const char* key;
    FieldKind kind;
};

// The keys SetProjectInfoField() accepts, in the order its error message lists them. Each one also
// needs a branch in the assignments there: a key found here without a branch would report success
// and change nothing. The project's name is absent, so it cannot be set this way.
const FieldInfo kFields[] = {
    {"publisher", FieldKind::Text},
    {"creator", FieldKind::Text},
    {"description", FieldKind::Lines},
    {"shortdescr", FieldKind::Text},
    {"state", FieldKind::Text},
    {"comments", FieldKind::Text},
    {"notes", FieldKind::Lines},
    {"emails", FieldKind::Lines},
    {"excludefilter", FieldKind::Lines},
    {"location", FieldKind::Folder},
    {"allowupdate", FieldKind::Option},
    {"allowdistrevisions", FieldKind::Option},
    {"requiretestforrelease", FieldKind::Option},
    {"requireacceptedforrelease", FieldKind::Option},
    {"allowdelete", FieldKind::Option},
};

// Case and surrounding blanks do not matter: " Yes " gives true. For any other text the function
// returns false and leaves `value` as it was.
bool parseBool(const QString& text, bool& value)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes")
        || t == QLatin1String("on")) {
        value = true;
        return true;
    }
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("no")
        || t == QLatin1String("off")) {
        value = false;
        return true;
    }
    return false;
}

// An empty value gives an empty list, where split() alone would give one empty line. "a\r\nb"
// gives "a" and "b"; a closing line break adds an empty last entry.
QStringList lines(const QString& value)
{
    QString text = value;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return value.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

QStringList ProjectInfoFieldKeys()
{
    QStringList keys;
    for (const FieldInfo& f : kFields)
        keys << QLatin1String(f.key);
    return keys;
}

bool SetProjectInfoField(ProjectInfoFields& fields, const QString& key, const QString& value, QString* error)
{
    // Keys must match exactly, including case.
    const FieldInfo* info = nullptr;
    for (const FieldInfo& f : kFields) {
        if (key == QLatin1String(f.key))
            info = &f;
    }
    if (!info) {
        if (error)
            *error = QStringLiteral("unknown field \"") + key + QStringLiteral("\" (known: ")
                + ProjectInfoFieldKeys().join(QStringLiteral(", ")) + QStringLiteral(")");
        return false;
    }
    // Tested before the value is parsed, so someone other than the creator gets this message even
    // for a malformed Boolean. Setting "creator" beforehand does not change the answer, because
    // optionsEnabled was fixed when the form opened.
    if ((info->kind == FieldKind::Option || info->kind == FieldKind::Folder) && !fields.optionsEnabled) {
        if (error)
            *error =
                QStringLiteral("only the project's creator (") + fields.creator + QStringLiteral(") may change ") + key;
        return false;
    }
    bool flag = false;
    // Also fills `flag`, which the option branches below store.
    if (info->kind == FieldKind::Option && !parseBool(value, flag)) {
        if (error)
            *error = QStringLiteral("\"") + value + QStringLiteral("\" is no Boolean value for ") + key;
        return false;
    }
    // Caret lists hold no line breaks and no carets of their own.
    if (info->kind != FieldKind::Lines && (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))) {
        if (error)
            *error = key + QStringLiteral(" holds one line");
        return false;
    }

    // From here on nothing can fail, so a refused value has left `fields` untouched.
    const QString k = key;
    if (k == QLatin1String("publisher"))
        fields.publisher = value;
    else if (k == QLatin1String("creator"))
        fields.creator = value;
    else if (k == QLatin1String("description"))
        fields.description = lines(value);
    else if (k == QLatin1String("shortdescr"))
        fields.shortdescr = value;
    else if (k == QLatin1String("state"))
        fields.state = value;
    else if (k == QLatin1String("comments"))
        fields.comments = value;
    else if (k == QLatin1String("notes"))
        fields.notes = lines(value);
    else if (k == QLatin1String("emails"))
        fields.emails = lines(value);
    else if (k == QLatin1String("excludefilter"))
        fields.excludes = lines(value);
    else if (k == QLatin1String("location"))
        fields.sourceFolder = value;
    else if (k == QLatin1String("allowupdate"))
        fields.allowupdate = flag;
    else if (k == QLatin1String("allowdistrevisions"))
        fields.allowdistrevisions = flag;
    else if (k == QLatin1String("requiretestforrelease"))
        fields.requiretestforrelease = flag;
    else if (k == QLatin1String("requireacceptedforrelease"))
        fields.requireacceptedforrelease = flag;
    else if (k == QLatin1String("allowdelete"))
        fields.allowdelete = flag;
    // The value is in `fields` only; it reaches the project record when confirm() runs.
    return true;
}
