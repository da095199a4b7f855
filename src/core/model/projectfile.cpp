#include "projectfile.h"

#include "common/clock.h"
#include "common/fileutils.h"
#include "common/inifile.h"

#include <QFileInfo>

#include <variant>

namespace {

const QString kProject = QStringLiteral("project");
const QString kDistrib = QStringLiteral("distrib");
const QString kRev = QStringLiteral("rev");
const QString kRel = QStringLiteral("rel");
const QString kCustom = QStringLiteral("custom_location");

// One stored value of a record: its key, its field and how it is encoded.
// Dates and decimals both live in doubles; the type tells them apart.
template <typename R>
struct Field
{
    enum class Type { Text, Integer, Flag, Date, Decimal };

    QString key;
    Type type;
    std::variant<QString R::*, int R::*, bool R::*, double R::*> member;
    QString text;          // default of a text
    int integer = 0;       // default of an integer or a flag
    bool optional = false; // an empty text is not written, and an old key goes
};

template <typename R>
Field<R> text(const char* key, QString R::*member, const char* byDefault = "")
{
    return {QLatin1String(key), Field<R>::Type::Text, member, QLatin1String(byDefault)};
}
// A key that only some records carry: files of the others keep exactly the
// keys they always had.
template <typename R>
Field<R> optionalText(const char* key, QString R::*member)
{
    return {QLatin1String(key), Field<R>::Type::Text, member, QString(), 0, true};
}
template <typename R>
Field<R> integer(const char* key, int R::*member, int byDefault = 0)
{
    return {QLatin1String(key), Field<R>::Type::Integer, member, QString(), byDefault};
}
template <typename R>
Field<R> flag(const char* key, bool R::*member, bool byDefault)
{
    return {QLatin1String(key), Field<R>::Type::Flag, member, QString(), byDefault ? 1 : 0};
}
template <typename R>
Field<R> date(const char* key, double R::*member)
{
    return {QLatin1String(key), Field<R>::Type::Date, member};
}
template <typename R>
Field<R> decimal(const char* key, double R::*member)
{
    return {QLatin1String(key), Field<R>::Type::Decimal, member};
}

using P = tprojectrecord;
using V = trevisionrecord;
using L = treleaserecord;
using D = tdistributionrecord;
using T = tdestinationrecord;

// The stored fields, each table in the order the file holds them; a key
// new to an existing file lands at the end of its section in this order.
// The lists sit between the tables: the revision and release sections come
// after the project's head, then the custom locations, the distribution
// and the project's tail.
// clang-format off
const QVector<Field<P>>& projectHead()
{
    static const QVector<Field<P>> fields{
        text("name", &P::name),
        text("publisher", &P::publisher),
        text("creator", &P::creator),
        date("date", &P::date),
        text("description", &P::description),
        text("shortdescr", &P::shortdescr),
        text("location", &P::location),
        text("exludefilter", &P::excludefilter),
        text("state", &P::state),
        text("comments", &P::comments),
        integer("revisions", &P::revisions),
        flag("allowdelete", &P::allowdelete, false),
        flag("allowupdate", &P::allowupdate, false),
        integer("releases", &P::releases),
        text("filename", &P::filename),
        text("locked", &P::locked),
        text("modifier", &P::modifier),
        text("notes", &P::notes),
        text("EMails", &P::emails),
        flag("allowdistrevisions", &P::allowdistrevisions, false),
        flag("requiretestforrelease", &P::requiretestforrelease, true),
        flag("requireacceptedforrelease", &P::requireacceptedforrelease, false),
    };
    return fields;
}

const QVector<Field<V>>& revisionFields()
{
    static const QVector<Field<V>> fields{
        text("name", &V::name, "0.0.0.0"),
        text("modifier", &V::modifier),
        date("date", &V::date),
        text("description", &V::description),
        text("notes", &V::notes),
        decimal("hours", &V::hours),
        text("testedby", &V::testedby),
        text("acceptedby", &V::acceptedby),
    };
    return fields;
}

const QVector<Field<L>>& releaseFields()
{
    static const QVector<Field<L>> fields{
        text("name", &L::name, "0.0.0.0"),
        text("revision", &L::revision, "0.0.0.0"),
        text("modifier", &L::modifier),
        date("date", &L::date),
        text("description", &L::description),
        text("notes", &L::notes),
        decimal("hours", &L::hours),
        text("testedby", &L::testedby),
        text("acceptedby", &L::acceptedby),
    };
    return fields;
}

// Keys "dest" + index + key in section "distrib".
const QVector<Field<T>>& destinationFields()
{
    static const QVector<Field<T>> fields{
        text("host", &T::host),
        integer("port", &T::port, 21),
        text("user", &T::username),
        text("pass", &T::password),
        text("fold", &T::folder),
        // The server key the person chose to trust for an encrypted destination.
        optionalText("trust", &T::trust),
    };
    return fields;
}

// After the file names and the destinations.
const QVector<Field<D>>& distributionTail()
{
    static const QVector<Field<D>> fields{
        date("last", &D::lastdistributed),
        text("lastby", &D::distributedby),
        text("lastversion", &D::distributedversion),
        text("history", &D::history),
    };
    return fields;
}

const QVector<Field<P>>& projectTail()
{
    static const QVector<Field<P>> fields{
        text("NotesFilename", &P::NotesFilename),
        text("TodoFilename", &P::TodoFilename),
        text("ChecklistFilename", &P::ChecklistFilename),
    };
    return fields;
}
// clang-format on

template <typename R>
void readFields(const IniFile& ini, const QString& section, const QVector<Field<R>>& fields, R& record,
                const QString& keyPrefix = QString())
{
    using Type = typename Field<R>::Type;
    for (const Field<R>& f : fields) {
        const QString key = keyPrefix.isEmpty() ? f.key : keyPrefix + f.key;
        switch (f.type) {
        case Type::Text: record.*std::get<QString R::*>(f.member) = ini.readString(section, key, f.text); break;
        case Type::Integer: record.*std::get<int R::*>(f.member) = ini.readInteger(section, key, f.integer); break;
        case Type::Flag: record.*std::get<bool R::*>(f.member) = ini.readBool(section, key, f.integer != 0); break;
        case Type::Date: record.*std::get<double R::*>(f.member) = ini.readDateTime(section, key, 0); break;
        case Type::Decimal: record.*std::get<double R::*>(f.member) = ini.readFloat(section, key, 0); break;
        }
    }
}

template <typename R>
void writeFields(IniFile& ini, const QString& section, const QVector<Field<R>>& fields, const R& record,
                 const QString& keyPrefix = QString())
{
    using Type = typename Field<R>::Type;
    for (const Field<R>& f : fields) {
        const QString key = keyPrefix.isEmpty() ? f.key : keyPrefix + f.key;
        switch (f.type) {
        case Type::Text: {
            const QString& value = record.*std::get<QString R::*>(f.member);
            if (f.optional && value.isEmpty())
                ini.deleteKey(section, key);
            else
                ini.writeString(section, key, value);
            break;
        }
        case Type::Integer: ini.writeInteger(section, key, record.*std::get<int R::*>(f.member)); break;
        case Type::Flag: ini.writeBool(section, key, record.*std::get<bool R::*>(f.member)); break;
        case Type::Date: ini.writeDateTime(section, key, record.*std::get<double R::*>(f.member)); break;
        case Type::Decimal: ini.writeFloat(section, key, record.*std::get<double R::*>(f.member)); break;
        }
    }
}

QString numbered(const QString& prefix, int i)
{
    return prefix + QString::number(i);
}

// How many sections of each numbered kind the file holds. A count read
// from a file bounds how many entries are read back, and may not exceed
// what the file itself describes: a damaged or hostile file cannot make us
// build millions of empty records.
struct SectionCounts
{
    int revisions = 0;
    int releases = 0;
    int customLocations = 0;
};

bool isNumbered(QStringView name, QStringView prefix)
{
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    for (QChar c : name.mid(prefix.size())) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

SectionCounts countSections(const IniFile& ini)
{
    SectionCounts counts;
    for (const QString& raw : ini.sections()) {
        const QStringView name = QStringView(raw).trimmed();
        if (isNumbered(name, kRev))
            ++counts.revisions;
        else if (isNumbered(name, kRel))
            ++counts.releases;
        else if (isNumbered(name, kCustom))
            ++counts.customLocations;
    }
    return counts;
}

int boundedCount(int count, int limit)
{
    return qBound(0, count, qMax(0, limit));
}

void readContent(tprojectrecord& p, const IniFile& ini)
{
    const SectionCounts present = countSections(ini);
    readFields(ini, kProject, projectHead(), p);
    p.revisions = boundedCount(p.revisions, present.revisions);
    p.releases = boundedCount(p.releases, present.releases);

    p.revision.resize(p.revisions);
    for (int i = 0; i < p.revisions; ++i) {
        p.revision[i] = trevisionrecord();
        readFields(ini, numbered(kRev, i), revisionFields(), p.revision[i]);
    }
    p.release.resize(p.releases);
    for (int i = 0; i < p.releases; ++i) {
        p.release[i] = treleaserecord();
        readFields(ini, numbered(kRel, i), releaseFields(), p.release[i]);
    }

    p.custom_locations =
        boundedCount(ini.readInteger(kProject, QStringLiteral("custom_locations"), 0), present.customLocations);
    p.custom_location.resize(p.custom_locations);
    for (int i = 0; i < p.custom_locations; ++i)
        p.custom_location[i] = ini.readString(numbered(kCustom, i), QStringLiteral("folder"));

    tdistributionrecord& d = p.distrib;
    const int distribKeys = ini.keyCount(kDistrib);
    d.filenames = boundedCount(ini.readInteger(kDistrib, QStringLiteral("fnames"), 0), distribKeys);
    d.filename.resize(d.filenames);
    for (int i = 0; i < d.filenames; ++i)
        d.filename[i] = ini.readString(kDistrib, numbered(QStringLiteral("fname"), i));
    d.destinations = boundedCount(ini.readInteger(kDistrib, QStringLiteral("destinations"), 0), distribKeys);
    d.destination.resize(d.destinations);
    for (int i = 0; i < d.destinations; ++i)
        readFields(ini, kDistrib, destinationFields(), d.destination[i], numbered(QStringLiteral("dest"), i));
    readFields(ini, kDistrib, distributionTail(), d);

    readFields(ini, kProject, projectTail(), p);
}

// A deleted destination's keys ("dest" + index + field, its password
// among them) go with it; every other unknown key stays.
void removeDeletedDestinations(IniFile& ini, int count)
{
    for (const QString& key : ini.keys(kDistrib)) {
        if (!key.startsWith(QLatin1String("dest"), Qt::CaseInsensitive))
            continue;
        qsizetype end = 4;
        while (end < key.size() && key.at(end).isDigit() && key.at(end).unicode() < 0x80)
            ++end;
        bool ok = false;
        const int index = key.mid(4, end - 4).toInt(&ok);
        if (end > 4 && (!ok || index >= count))
            ini.deleteKey(kDistrib, key);
    }
}

void writeContent(tprojectrecord& p, IniFile& ini)
{
    // Counts and lists agree before anything is written.
    p.revisions = qMax(0, p.revisions);
    p.revision.resize(p.revisions);
    p.releases = qMax(0, p.releases);
    p.release.resize(p.releases);
    p.custom_locations = int(p.custom_location.size());
    p.distrib.filenames = int(p.distrib.filename.size());
    p.distrib.destinations = int(p.distrib.destination.size());

    writeFields(ini, kProject, projectHead(), p);
    for (int i = 0; i < p.revisions; ++i)
        writeFields(ini, numbered(kRev, i), revisionFields(), p.revision.at(i));
    for (int i = 0; i < p.releases; ++i)
        writeFields(ini, numbered(kRel, i), releaseFields(), p.release.at(i));

    ini.writeInteger(kProject, QStringLiteral("custom_locations"), p.custom_locations);
    for (int i = 0; i < p.custom_locations; ++i)
        ini.writeString(numbered(kCustom, i), QStringLiteral("folder"), p.custom_location.at(i));

    const tdistributionrecord& d = p.distrib;
    ini.writeInteger(kDistrib, QStringLiteral("fnames"), d.filenames);
    for (int i = 0; i < d.filenames; ++i)
        ini.writeString(kDistrib, numbered(QStringLiteral("fname"), i), d.filename.at(i));
    ini.writeInteger(kDistrib, QStringLiteral("destinations"), d.destinations);
    for (int i = 0; i < d.destinations; ++i)
        writeFields(ini, kDistrib, destinationFields(), d.destination.at(i), numbered(QStringLiteral("dest"), i));
    removeDeletedDestinations(ini, d.destinations);
    writeFields(ini, kDistrib, distributionTail(), d);

    writeFields(ini, kProject, projectTail(), p);
}

} // namespace

bool ReadProjectFile(tprojectrecord& project, const QString& fileName, QString* error)
{
    bool result = false;
    if (!QFileInfo::exists(fileName)) {
        const QString backup = fileName + QStringLiteral(".bak");
        IniFile ini;
        if (QFileInfo::exists(backup) && ini.load(backup))
            readContent(project, ini);
    } else {
        IniFile ini;
        if (!ini.load(fileName)) {
            if (error)
                *error = ini.errorString();
            return false;
        }
        readContent(project, ini);
        result = true;
    }
    project.lastupdated = Clock::now();
    return result;
}

bool WriteProjectFile(tprojectrecord& project, const QString& fileName, QString* error)
{
    if (QFileInfo::exists(fileName))
        ShellCopyFiles(fileName, fileName + QStringLiteral(".bak"), false, false, false, false);

    // Keys are written into the existing content, so sections and keys this
    // version no longer writes survive the save.
    IniFile ini;
    ini.load(fileName);
    writeContent(project, ini);
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    project.modified = 0;
    project.lastupdated = Clock::now();
    return true;
}

ProjectFilePeek PeekProjectFile(const QString& fileName)
{
    ProjectFilePeek peek;
    if (!QFileInfo::exists(fileName))
        return peek;
    const IniFile ini(fileName);
    peek.modifier = ini.readString(kProject, QStringLiteral("modifier"));
    peek.lock = ini.readString(kProject, QStringLiteral("locked"));
    const int count = ini.readInteger(kProject, QStringLiteral("revisions"), 0);
    if (count > 0) {
        peek.lastRevisionName = ini.readString(numbered(kRev, count - 1), QStringLiteral("name"));
        peek.lastRevisionModifier = ini.readString(numbered(kRev, count - 1), QStringLiteral("modifier"));
    }
    return peek;
}

QString ReadLastRevisionName(const QString& fileName)
{
    return PeekProjectFile(fileName).lastRevisionName;
}

QString ReadLastRevisionModifier(const QString& fileName)
{
    return PeekProjectFile(fileName).lastRevisionModifier;
}

QString ReadProjectModifier(const QString& fileName)
{
    return PeekProjectFile(fileName).modifier;
}

QString ReadProjectLock(const QString& fileName)
{
    return PeekProjectFile(fileName).lock;
}
