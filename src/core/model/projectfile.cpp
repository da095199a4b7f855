#include "projectfile.h"

#include "common/clock.h"
#include "common/fileutils.h"
#include "common/inifile.h"
#include "model/projectfields.h"

#include <QFileInfo>

namespace {

const QString kProject = QStringLiteral("project");
const QString kDistrib = QStringLiteral("distrib");
const QString kRev = QStringLiteral("rev");
const QString kRel = QStringLiteral("rel");
const QString kCustom = QStringLiteral("custom_location");

using ProjectFields::Field;
using namespace ProjectFields;
using P = tprojectrecord;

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

void ReadProjectData(tprojectrecord& project, const QByteArray& data)
{
    IniFile ini;
    ini.parse(data);
    readContent(project, ini);
    project.lastupdated = Clock::now();
}

bool WriteProjectFile(tprojectrecord& project, const QString& fileName, QString* error, QByteArray* written,
                      const std::function<bool(QString* why)>& beforeReplace)
{
    if (QFileInfo::exists(fileName))
        ShellCopyFiles(fileName, fileName + QStringLiteral(".bak"), false, false, false, false);

    // Keys are written into the existing content, so sections and keys this
    // version no longer writes survive the save.
    IniFile ini;
    ini.load(fileName);
    writeContent(project, ini);
    if (!(beforeReplace ? ini.save(beforeReplace) : ini.save())) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    if (written)
        *written = ini.fileBytes();
    project.modified = 0;
    project.lastupdated = Clock::now();
    return true;
}

QByteArray ProjectFileBytes(const tprojectrecord& project, const QByteArray& existing)
{
    tprojectrecord copy = project;
    IniFile ini;
    ini.parse(existing);
    writeContent(copy, ini);
    return ini.serialize();
}

void MarkProjectWritten(tprojectrecord& project)
{
    project.modified = 0;
    project.lastupdated = Clock::now();
}

namespace {

ProjectFilePeek peekInto(const IniFile& ini)
{
    ProjectFilePeek peek;
    peek.modifier = ini.readString(kProject, QStringLiteral("modifier"));
    peek.lock = ini.readString(kProject, QStringLiteral("locked"));
    const int count = ini.readInteger(kProject, QStringLiteral("revisions"), 0);
    if (count > 0) {
        peek.lastRevisionName = ini.readString(numbered(kRev, count - 1), QStringLiteral("name"));
        peek.lastRevisionModifier = ini.readString(numbered(kRev, count - 1), QStringLiteral("modifier"));
    }
    return peek;
}

} // namespace

ProjectFilePeek PeekProjectFile(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return ProjectFilePeek();
    return peekInto(IniFile(fileName));
}

ProjectFilePeek PeekProjectData(const QByteArray& data)
{
    IniFile ini;
    ini.parse(data);
    return peekInto(ini);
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
