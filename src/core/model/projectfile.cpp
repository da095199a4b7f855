#include "projectfile.h"

#include "common/boundedread.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/inifile.h"
#include "common/iniscanner.h"
#include "model/projectfields.h"
#include "platform/filecopy.h"
#include "platform/nativefile.h"
#include "platform/safefile.h"

#include <QFile>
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
void readFields(const IniSectionValues& values, const QVector<Field<R>>& fields, R& record,
                const QString& keyPrefix = QString())
{
    using Type = typename Field<R>::Type;
    for (const Field<R>& f : fields) {
        const QString key = keyPrefix.isEmpty() ? f.key : keyPrefix + f.key;
        switch (f.type) {
        case Type::Text: record.*std::get<QString R::*>(f.member) = values.readString(key, f.text); break;
        case Type::Integer: record.*std::get<int R::*>(f.member) = values.readInteger(key, f.integer); break;
        case Type::Flag: record.*std::get<bool R::*>(f.member) = values.readBool(key, f.integer != 0); break;
        case Type::Date: record.*std::get<double R::*>(f.member) = values.readDateTime(key, 0); break;
        case Type::Decimal: record.*std::get<double R::*>(f.member) = values.readFloat(key, 0); break;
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
            // Saving works on the content already in the file, so merely skipping an empty
            // optional text would leave its old value behind. The key has to be deleted.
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

// Numbers start at 0, so the first revision lives in section "rev0".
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
    // At least one digit must follow the prefix, and nothing but digits: "rev12" and "REV3" count,
    // while "rev" and "revision1" do not.
    if (name.size() <= prefix.size() || !name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    for (QChar c : name.mid(prefix.size())) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

// The index of a section named as `numbered` names them ("rev12"), else -1.
int numberOf(QStringView folded, QStringView prefix)
{
    if (folded.size() <= prefix.size() || !folded.startsWith(prefix))
        return -1;
    const QStringView digits = folded.mid(prefix.size());
    if (digits.size() > 9 || (digits.size() > 1 && digits.front() == u'0'))
        return -1;
    int value = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

int boundedCount(int count, int limit)
{
    // A stored count of 1000000 with 3 sections present becomes 3, and -2 becomes 0. The inner
    // qMax keeps the upper bound from dropping below the lower one, which qBound requires.
    return qBound(0, count, qMax(0, limit));
}

// A numbered kind of section read into its records as the scanner passes:
// the first section of each name counts, as IniFile finds the first.
template <typename R>
struct NumberedSections
{
    const QString& prefix;
    QVector<R>& records;
    std::vector<bool> seen;
    int current = -1;
    IniSectionValues values;

    NumberedSections(const QString& prefix, QVector<R>& records)
        : prefix(prefix)
        , records(records)
        , seen(size_t(records.size()), false)
    {
    }
    // A section begins: true when it is one of ours, read from now on.
    bool open(const QString& folded)
    {
        const int index = numberOf(folded, prefix);
        if (index < 0 || index >= records.size() || seen[size_t(index)])
            return false;
        seen[size_t(index)] = true;
        current = index;
        values.clear();
        return true;
    }
    template <typename Read>
    void close(const Read& read)
    {
        if (current >= 0)
            read(values, records[current]);
        current = -1;
    }
    // Records without a section of their own take every default.
    template <typename Read>
    void finish(const Read& read)
    {
        close(read);
        const IniSectionValues none;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (!seen[size_t(i)])
                read(none, records[i]);
        }
    }
};

// Two passes over the file's bytes: the first finds the counts and the
// sections read whole ("project", "distrib"), the second reads each
// numbered section into its record as it passes. Nothing is held beyond
// the bytes and the records, so a file of a million revisions is read in
// memory proportional to it.
void readContent(tprojectrecord& p, const QByteArray& data)
{
    IniScanner scan(data);
    IniSectionValues project;
    IniSectionValues distrib;
    SectionCounts present;
    bool projectSeen = false;
    bool distribSeen = false;
    scan.collect([&](const QString& name) -> IniSectionValues* {
        if (name == kProject && !projectSeen) {
            projectSeen = true;
            return &project;
        }
        if (name == kDistrib && !distribSeen) {
            distribSeen = true;
            return &distrib;
        }
        if (isNumbered(name, kRev))
            ++present.revisions;
        else if (isNumbered(name, kRel))
            ++present.releases;
        else if (isNumbered(name, kCustom))
            ++present.customLocations;
        return nullptr;
    });

    readFields(project, projectHead(), p);
    p.revisions = boundedCount(p.revisions, present.revisions);
    p.releases = boundedCount(p.releases, present.releases);
    p.custom_locations =
        boundedCount(project.readInteger(QStringLiteral("custom_locations"), 0), present.customLocations);
    p.revision.resize(p.revisions);
    p.release.resize(p.releases);
    p.custom_location.resize(p.custom_locations);

    NumberedSections<trevisionrecord> revisions(kRev, p.revision);
    NumberedSections<treleaserecord> releases(kRel, p.release);
    NumberedSections<QString> customs(kCustom, p.custom_location);
    const auto readRevision = [](const IniSectionValues& v, trevisionrecord& r) {
        r = trevisionrecord();
        readFields(v, revisionFields(), r);
    };
    const auto readRelease = [](const IniSectionValues& v, treleaserecord& r) {
        r = treleaserecord();
        readFields(v, releaseFields(), r);
    };
    const auto readCustom = [](const IniSectionValues& v, QString& entry) {
        entry = v.readString(QStringLiteral("folder"));
    };
    if (p.revisions + p.releases + p.custom_locations > 0) {
        scan.collect([&](const QString& name) -> IniSectionValues* {
            revisions.close(readRevision);
            releases.close(readRelease);
            customs.close(readCustom);
            return revisions.open(name) ? &revisions.values
                : releases.open(name)   ? &releases.values
                : customs.open(name)    ? &customs.values
                                        : nullptr;
        });
    }
    revisions.finish(readRevision);
    releases.finish(readRelease);
    customs.finish(readCustom);

    tdistributionrecord& d = p.distrib;
    const int distribKeys = distrib.keyCount();
    d.filenames = boundedCount(distrib.readInteger(QStringLiteral("fnames"), 0), distribKeys);
    d.filename.resize(d.filenames);
    for (int i = 0; i < d.filenames; ++i)
        d.filename[i] = distrib.readString(numbered(QStringLiteral("fname"), i));
    d.destinations = boundedCount(distrib.readInteger(QStringLiteral("destinations"), 0), distribKeys);
    d.destination.resize(d.destinations);
    for (int i = 0; i < d.destinations; ++i)
        readFields(distrib, destinationFields(), d.destination[i], numbered(QStringLiteral("dest"), i));
    readFields(distrib, distributionTail(), d);

    readFields(project, projectTail(), p);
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

// The file as it is becomes "<file>.bak". A save writes a new file and
// renames it over this one, whose bytes stay untouched: a second name for
// them is the copy, without copying. Where the file system has no such
// names, the bytes are copied.
void keepPreviousVersion(const QString& fileName)
{
    const QString bak = fileName + QStringLiteral(".bak");
    // What a copy that was stopped midway left goes first, as copies do.
    RemoveAbandonedTemporaries(bak);
    const QString staged = TemporaryNameFor(bak);
    QString reason;
    if (LinkFile(fileName, staged)) {
        const bool placed = NativeRename(staged, bak, reason);
        // A rename between two names of one file (a ".bak" that still is
        // the file, after a save that stopped) succeeds and leaves both.
        QFile::remove(staged);
        if (placed)
            return;
    }
    ShellCopyFiles(fileName, bak, false, false, false, false);
}

} // namespace

bool ReadProjectFile(tprojectrecord& project, const QString& fileName, QString* error)
{
    bool result = false;
    if (!QFileInfo::exists(fileName)) {
        const BoundedRead backup = readBounded(fileName + QStringLiteral(".bak"), IniFile::MaxFileSize);
        if (backup.ok())
            readContent(project, backup.data);
    } else {
        const BoundedRead read = readBounded(fileName, IniFile::MaxFileSize);
        if (!read.ok()) {
            if (error)
                *error = QStringLiteral("Cannot read ") + fileName + QStringLiteral(": ") + read.reason;
            return false;
        }
        readContent(project, read.data);
        result = true;
    }
    project.lastupdated = Clock::now();
    return result;
}

void ReadProjectData(tprojectrecord& project, const QByteArray& data)
{
    readContent(project, data);
    project.lastupdated = Clock::now();
}

bool WriteProjectFile(tprojectrecord& project, const QString& fileName, QString* error, QByteArray* written,
                      const std::function<bool(QString* why)>& beforeReplace)
{
    if (QFileInfo::exists(fileName))
        keepPreviousVersion(fileName);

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

ProjectFilePeek peekInto(const QByteArray& data)
{
    ProjectFilePeek peek;
    IniScanner scan(data);
    IniSectionValues project;
    bool projectSeen = false;
    scan.collect([&](const QString& name) -> IniSectionValues* {
        const bool first = !projectSeen && name == kProject;
        projectSeen = projectSeen || first;
        return first ? &project : nullptr;
    });
    peek.modifier = project.readString(QStringLiteral("modifier"));
    peek.lock = project.readString(QStringLiteral("locked"));
    const int count = project.readInteger(QStringLiteral("revisions"), 0);
    if (count <= 0)
        return peek;
    const QString last = numbered(kRev, count - 1);
    IniSectionValues revision;
    bool revisionSeen = false;
    scan.collect([&](const QString& name) -> IniSectionValues* {
        const bool first = !revisionSeen && name == last;
        revisionSeen = revisionSeen || first;
        return first ? &revision : nullptr;
    });
    peek.lastRevisionName = revision.readString(QStringLiteral("name"));
    peek.lastRevisionModifier = revision.readString(QStringLiteral("modifier"));
    return peek;
}

} // namespace

ProjectFilePeek PeekProjectFile(const QString& fileName)
{
    const BoundedRead read = readBounded(fileName, IniFile::MaxFileSize);
    return read.ok() ? peekInto(read.data) : ProjectFilePeek();
}

ProjectFilePeek PeekProjectData(const QByteArray& data)
{
    return peekInto(data);
}

QString ReadLastRevisionName(const QString& fileName)
{
    // Every call of these small readers goes through the whole file again; code that needs several
    // values should call PeekProjectFile once.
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
