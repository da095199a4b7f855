#pragma once

// The records that hold a project in memory, and the operations that keep
// their lists consistent. Lists are ordered oldest first and every list is
// paired with an explicit count that always equals its length. Multi-line
// texts are caret lists (see common/textutils.h), so no value holds a line
// break. Dates are day counts (see common/daycount.h); 0 = no date.

#include <QString>
#include <QVector>

struct trevisionrecord
{
    QString name;
    QString modifier;
    double date = 0;
    QString description;
    QString notes;
    double hours = 0;
    QString testedby;
    QString acceptedby;
    QString locked;        // not stored
    bool modified = false; // not stored
};

struct treleaserecord
{
    QString name;
    QString revision;
    QString modifier;
    double date = 0;
    QString description;
    QString notes;
    double hours = 0;
    QString testedby;
    QString acceptedby;
    bool modified = false; // not stored
};

struct tdestinationrecord
{
    QString host; // empty for a folder destination
    int port = 21;
    QString username;
    QString password;
    QString folder;
    // The server key the person chose to trust for an encrypted
    // destination; empty for the normal certificate and host key checks.
    QString trust;
};

struct tdistributionrecord
{
    int filenames = 0;
    QVector<QString> filename;
    int destinations = 0;
    QVector<tdestinationrecord> destination;
    double lastdistributed = 0;
    QString distributedby;
    QString distributedversion;
    QString history;
};

struct tprojectrecord
{
    QString name; // empty = no project open
    QString publisher;
    QString creator;
    double date = 0;
    QString description;
    QString shortdescr;
    QString location;
    QString excludefilter;
    QString state;
    QString comments;
    QString notes;
    QString emails;
    QString NotesFilename;
    QString TodoFilename;
    QString ChecklistFilename;
    int revisions = 0;
    QVector<trevisionrecord> revision;
    bool allowdelete = false;
    bool allowupdate = false;
    int releases = 0;
    QVector<treleaserecord> release;
    int custom_locations = 0;
    QVector<QString> custom_location; // user + "^" + folder
    QString filename;
    QString lastexportlocation; // for this run only, never stored
    double modified = 0;        // time of the latest unsaved change; 0 = none
    double lastupdated = 0;
    QString locked;
    QString modifier;
    tdistributionrecord distrib;
    bool allowdistrevisions = false;
    bool requiretestforrelease = true;
    bool requireacceptedforrelease = false;
};

void ResetProject(tprojectrecord& project);
// A project is open while its name is set; it has unsaved changes while
// it is open and `modified` is set.
bool IsProjectOpen(const tprojectrecord& project);
bool HasUnsavedChanges(const tprojectrecord& project);

int FindRevision(const tprojectrecord& project, const QString& name);
bool AddRevision(tprojectrecord& project, const trevisionrecord& revision);
bool DeleteRevisionAt(tprojectrecord& project, int index);
bool DeleteRevisionByName(tprojectrecord& project, const QString& name);
void GetRevision(const tprojectrecord& project, int index, trevisionrecord& target);

int FindRelease(const tprojectrecord& project, const QString& name);
bool AddRelease(tprojectrecord& project, const treleaserecord& release);
bool DeleteReleaseAt(tprojectrecord& project, int index);
bool DeleteReleaseByName(tprojectrecord& project, const QString& name);
void GetRelease(const tprojectrecord& project, const QString& name, treleaserecord& target);

QString GetLockOwner(const tprojectrecord& project);
bool SetLockOwner(tprojectrecord& project, const QString& owner);

int FindCustomLocation(const tprojectrecord& project, const QString& user, QString& folder);
QString GetProjectLocationForUser(const tprojectrecord& project, const QString& user);
bool SetCustomLocation(tprojectrecord& project, const QString& user, const QString& folder);
bool RemoveCustomLocation(tprojectrecord& project, const QString& user);
