#include "projectfile.h"

#include "common/clock.h"
#include "common/fileutils.h"
#include "common/inifile.h"

#include <QFileInfo>

namespace {

const QString kProject = QStringLiteral("project");
const QString kDistrib = QStringLiteral("distrib");
const QString kFirstName = QStringLiteral("0.0.0.0");

QString revSection(int i)
{
    return QStringLiteral("rev") + QString::number(i);
}

QString relSection(int i)
{
    return QStringLiteral("rel") + QString::number(i);
}

QString customSection(int i)
{
    return QStringLiteral("custom_location") + QString::number(i);
}

QString destKey(int i, const char* field)
{
    return QStringLiteral("dest") + QString::number(i) + QLatin1String(field);
}

// A count read from a file bounds how many entries are read back. A
// negative count reads as none, and no count may exceed what the file could
// possibly describe, so a damaged or hostile file cannot make us allocate
// billions of records.
int boundedCount(int count, int limit)
{
    return qBound(0, count, qMax(0, limit));
}

void readContent(tprojectrecord& p, const IniFile& ini)
{
    p.name = ini.readString(kProject, QStringLiteral("name"));
    p.publisher = ini.readString(kProject, QStringLiteral("publisher"));
    p.creator = ini.readString(kProject, QStringLiteral("creator"));
    p.date = ini.readDateTime(kProject, QStringLiteral("date"), 0);
    p.description = ini.readString(kProject, QStringLiteral("description"));
    p.shortdescr = ini.readString(kProject, QStringLiteral("shortdescr"));
    p.location = ini.readString(kProject, QStringLiteral("location"));
    p.excludefilter = ini.readString(kProject, QStringLiteral("exludefilter"));
    p.state = ini.readString(kProject, QStringLiteral("state"));
    p.comments = ini.readString(kProject, QStringLiteral("comments"));
    p.revisions = boundedCount(ini.readInteger(kProject, QStringLiteral("revisions"), 0), ini.sectionCount());
    p.allowdelete = ini.readBool(kProject, QStringLiteral("allowdelete"), false);
    p.allowupdate = ini.readBool(kProject, QStringLiteral("allowupdate"), false);
    p.releases = boundedCount(ini.readInteger(kProject, QStringLiteral("releases"), 0), ini.sectionCount());
    p.filename = ini.readString(kProject, QStringLiteral("filename"));
    p.locked = ini.readString(kProject, QStringLiteral("locked"));
    p.modifier = ini.readString(kProject, QStringLiteral("modifier"));
    p.notes = ini.readString(kProject, QStringLiteral("notes"));
    p.emails = ini.readString(kProject, QStringLiteral("EMails"));
    p.allowdistrevisions = ini.readBool(kProject, QStringLiteral("allowdistrevisions"), false);
    p.requiretestforrelease = ini.readBool(kProject, QStringLiteral("requiretestforrelease"), true);
    p.requireacceptedforrelease = ini.readBool(kProject, QStringLiteral("requireacceptedforrelease"), false);

    p.revision.resize(p.revisions);
    for (int i = 0; i < p.revisions; ++i) {
        const QString s = revSection(i);
        trevisionrecord& r = p.revision[i];
        r = trevisionrecord();
        r.name = ini.readString(s, QStringLiteral("name"), kFirstName);
        r.modifier = ini.readString(s, QStringLiteral("modifier"));
        r.date = ini.readDateTime(s, QStringLiteral("date"), 0);
        r.description = ini.readString(s, QStringLiteral("description"));
        r.notes = ini.readString(s, QStringLiteral("notes"));
        r.hours = ini.readFloat(s, QStringLiteral("hours"), 0);
        r.testedby = ini.readString(s, QStringLiteral("testedby"));
        r.acceptedby = ini.readString(s, QStringLiteral("acceptedby"));
    }

    p.release.resize(p.releases);
    for (int i = 0; i < p.releases; ++i) {
        const QString s = relSection(i);
        treleaserecord& r = p.release[i];
        r = treleaserecord();
        r.name = ini.readString(s, QStringLiteral("name"), kFirstName);
        r.revision = ini.readString(s, QStringLiteral("revision"), kFirstName);
        r.modifier = ini.readString(s, QStringLiteral("modifier"));
        r.date = ini.readDateTime(s, QStringLiteral("date"), 0);
        r.description = ini.readString(s, QStringLiteral("description"));
        r.notes = ini.readString(s, QStringLiteral("notes"));
        r.hours = ini.readFloat(s, QStringLiteral("hours"), 0);
        r.testedby = ini.readString(s, QStringLiteral("testedby"));
        r.acceptedby = ini.readString(s, QStringLiteral("acceptedby"));
    }

    p.custom_locations =
        boundedCount(ini.readInteger(kProject, QStringLiteral("custom_locations"), 0), ini.sectionCount());
    p.custom_location.resize(p.custom_locations);
    for (int i = 0; i < p.custom_locations; ++i)
        p.custom_location[i] = ini.readString(customSection(i), QStringLiteral("folder"));

    tdistributionrecord& d = p.distrib;
    const int distribKeys = ini.keyCount(kDistrib);
    d.filenames = boundedCount(ini.readInteger(kDistrib, QStringLiteral("fnames"), 0), distribKeys);
    d.filename.resize(d.filenames);
    for (int i = 0; i < d.filenames; ++i)
        d.filename[i] = ini.readString(kDistrib, QStringLiteral("fname") + QString::number(i));
    d.destinations = boundedCount(ini.readInteger(kDistrib, QStringLiteral("destinations"), 0), distribKeys);
    d.destination.resize(d.destinations);
    for (int i = 0; i < d.destinations; ++i) {
        tdestinationrecord& dest = d.destination[i];
        dest.host = ini.readString(kDistrib, destKey(i, "host"));
        dest.port = ini.readInteger(kDistrib, destKey(i, "port"), 21);
        dest.username = ini.readString(kDistrib, destKey(i, "user"));
        dest.password = ini.readString(kDistrib, destKey(i, "pass"));
        dest.folder = ini.readString(kDistrib, destKey(i, "fold"));
        dest.trust = ini.readString(kDistrib, destKey(i, "trust"));
    }
    d.lastdistributed = ini.readDateTime(kDistrib, QStringLiteral("last"), 0);
    d.distributedby = ini.readString(kDistrib, QStringLiteral("lastby"));
    d.distributedversion = ini.readString(kDistrib, QStringLiteral("lastversion"));
    d.history = ini.readString(kDistrib, QStringLiteral("history"));

    p.NotesFilename = ini.readString(kProject, QStringLiteral("NotesFilename"));
    p.TodoFilename = ini.readString(kProject, QStringLiteral("TodoFilename"));
    p.ChecklistFilename = ini.readString(kProject, QStringLiteral("ChecklistFilename"));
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

    ini.writeString(kProject, QStringLiteral("name"), p.name);
    ini.writeString(kProject, QStringLiteral("publisher"), p.publisher);
    ini.writeString(kProject, QStringLiteral("creator"), p.creator);
    ini.writeDateTime(kProject, QStringLiteral("date"), p.date);
    ini.writeString(kProject, QStringLiteral("description"), p.description);
    ini.writeString(kProject, QStringLiteral("shortdescr"), p.shortdescr);
    ini.writeString(kProject, QStringLiteral("location"), p.location);
    ini.writeString(kProject, QStringLiteral("exludefilter"), p.excludefilter);
    ini.writeString(kProject, QStringLiteral("state"), p.state);
    ini.writeString(kProject, QStringLiteral("comments"), p.comments);
    ini.writeInteger(kProject, QStringLiteral("revisions"), p.revisions);
    ini.writeBool(kProject, QStringLiteral("allowdelete"), p.allowdelete);
    ini.writeBool(kProject, QStringLiteral("allowupdate"), p.allowupdate);
    ini.writeInteger(kProject, QStringLiteral("releases"), p.releases);
    ini.writeString(kProject, QStringLiteral("filename"), p.filename);
    ini.writeString(kProject, QStringLiteral("locked"), p.locked);
    ini.writeString(kProject, QStringLiteral("modifier"), p.modifier);
    ini.writeString(kProject, QStringLiteral("notes"), p.notes);
    ini.writeString(kProject, QStringLiteral("EMails"), p.emails);
    ini.writeBool(kProject, QStringLiteral("allowdistrevisions"), p.allowdistrevisions);
    ini.writeBool(kProject, QStringLiteral("requiretestforrelease"), p.requiretestforrelease);
    ini.writeBool(kProject, QStringLiteral("requireacceptedforrelease"), p.requireacceptedforrelease);

    for (int i = 0; i < p.revisions; ++i) {
        const QString s = revSection(i);
        const trevisionrecord& r = p.revision.at(i);
        ini.writeString(s, QStringLiteral("name"), r.name);
        ini.writeString(s, QStringLiteral("modifier"), r.modifier);
        ini.writeDateTime(s, QStringLiteral("date"), r.date);
        ini.writeString(s, QStringLiteral("description"), r.description);
        ini.writeString(s, QStringLiteral("notes"), r.notes);
        ini.writeFloat(s, QStringLiteral("hours"), r.hours);
        ini.writeString(s, QStringLiteral("testedby"), r.testedby);
        ini.writeString(s, QStringLiteral("acceptedby"), r.acceptedby);
    }
    for (int i = 0; i < p.releases; ++i) {
        const QString s = relSection(i);
        const treleaserecord& r = p.release.at(i);
        ini.writeString(s, QStringLiteral("name"), r.name);
        ini.writeString(s, QStringLiteral("revision"), r.revision);
        ini.writeString(s, QStringLiteral("modifier"), r.modifier);
        ini.writeDateTime(s, QStringLiteral("date"), r.date);
        ini.writeString(s, QStringLiteral("description"), r.description);
        ini.writeString(s, QStringLiteral("notes"), r.notes);
        ini.writeFloat(s, QStringLiteral("hours"), r.hours);
        ini.writeString(s, QStringLiteral("testedby"), r.testedby);
        ini.writeString(s, QStringLiteral("acceptedby"), r.acceptedby);
    }

    ini.writeInteger(kProject, QStringLiteral("custom_locations"), p.custom_locations);
    for (int i = 0; i < p.custom_locations; ++i)
        ini.writeString(customSection(i), QStringLiteral("folder"), p.custom_location.at(i));

    const tdistributionrecord& d = p.distrib;
    ini.writeInteger(kDistrib, QStringLiteral("fnames"), d.filenames);
    for (int i = 0; i < d.filenames; ++i)
        ini.writeString(kDistrib, QStringLiteral("fname") + QString::number(i), d.filename.at(i));
    ini.writeInteger(kDistrib, QStringLiteral("destinations"), d.destinations);
    for (int i = 0; i < d.destinations; ++i) {
        const tdestinationrecord& dest = d.destination.at(i);
        ini.writeString(kDistrib, destKey(i, "host"), dest.host);
        ini.writeInteger(kDistrib, destKey(i, "port"), dest.port);
        ini.writeString(kDistrib, destKey(i, "user"), dest.username);
        ini.writeString(kDistrib, destKey(i, "pass"), dest.password);
        ini.writeString(kDistrib, destKey(i, "fold"), dest.folder);
        // Only encrypted destinations carry a trusted key; files without
        // one keep exactly the keys they always had.
        if (dest.trust.isEmpty())
            ini.deleteKey(kDistrib, destKey(i, "trust"));
        else
            ini.writeString(kDistrib, destKey(i, "trust"), dest.trust);
    }
    ini.writeDateTime(kDistrib, QStringLiteral("last"), d.lastdistributed);
    ini.writeString(kDistrib, QStringLiteral("lastby"), d.distributedby);
    ini.writeString(kDistrib, QStringLiteral("lastversion"), d.distributedversion);
    ini.writeString(kDistrib, QStringLiteral("history"), d.history);

    ini.writeString(kProject, QStringLiteral("NotesFilename"), p.NotesFilename);
    ini.writeString(kProject, QStringLiteral("TodoFilename"), p.TodoFilename);
    ini.writeString(kProject, QStringLiteral("ChecklistFilename"), p.ChecklistFilename);
}

} // namespace

bool ReadProjectFile(tprojectrecord& project, const QString& fileName)
{
    bool result = false;
    if (!QFileInfo::exists(fileName)) {
        const QString backup = fileName + QStringLiteral(".bak");
        IniFile ini;
        if (QFileInfo::exists(backup) && ini.load(backup))
            readContent(project, ini);
    } else {
        IniFile ini;
        if (!ini.load(fileName))
            return false;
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
        peek.lastRevisionName = ini.readString(revSection(count - 1), QStringLiteral("name"));
        peek.lastRevisionModifier = ini.readString(revSection(count - 1), QStringLiteral("modifier"));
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
