/*
 * Turns the in-memory project record into the JSON tree that the command line prints.
 * ProjectToJson is the top of the tree: it walks the revisions, releases and custom locations,
 * hands the nested records to the helpers in the unnamed namespace and joins the results with the
 * project's own fields. Dates and caret lists go through DateToJson and CaretListToJson at every
 * level, so they look the same wherever they occur. The functions read the record and build new
 * values; they keep no state and need no order of calls.
 */
#include "projectjson.h"

#include "common/daycount.h"
#include "common/textutils.h"
#include "model/projectrecords.h"

#include <QJsonArray>

QJsonValue DateToJson(double days)
{
    // The object has both keys in every case, so a reader can test "iso" for null without first
    // asking whether it exists.
    QJsonObject date;
    QDate d;
    QTime t;
    // Zero stands for a date that is not set and is tested before the conversion. For 0 the result
    // is {"iso": null, "days": 0}; a number that DaysToDateAndTime refuses gives null too.
    if (days != 0 && DaysToDateAndTime(days, d, t))
        // Date and time apart: a local QDateTime would consult the time zone for every date.
        date.insert(QStringLiteral("iso"),
                    QString(d.toString(Qt::ISODate) + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss"))));
    else
        date.insert(QStringLiteral("iso"), QJsonValue::Null);
    // Written on both paths, so a number that could not be converted still shows up in the output.
    date.insert(QStringLiteral("days"), days);
    return date;
}

QJsonValue CaretListToJson(const QString& caretList)
{
    return QJsonArray::fromStringList(SplitCaretList(caretList));
}

namespace {

QJsonObject revisionToJson(const trevisionrecord& r)
{
    return QJsonObject{{QStringLiteral("name"), r.name},
                       {QStringLiteral("modifier"), r.modifier},
                       {QStringLiteral("date"), DateToJson(r.date)},
                       {QStringLiteral("description"), CaretListToJson(r.description)},
                       {QStringLiteral("notes"), CaretListToJson(r.notes)},
                       {QStringLiteral("hours"), r.hours},
                       {QStringLiteral("testedby"), r.testedby},
                       {QStringLiteral("acceptedby"), r.acceptedby}};
}

QJsonObject releaseToJson(const treleaserecord& r)
{
    return QJsonObject{{QStringLiteral("name"), r.name},
                       {QStringLiteral("revision"), r.revision},
                       {QStringLiteral("modifier"), r.modifier},
                       {QStringLiteral("date"), DateToJson(r.date)},
                       {QStringLiteral("description"), CaretListToJson(r.description)},
                       {QStringLiteral("notes"), CaretListToJson(r.notes)},
                       {QStringLiteral("hours"), r.hours},
                       {QStringLiteral("testedby"), r.testedby},
                       {QStringLiteral("acceptedby"), r.acceptedby}};
}

QJsonObject distributionToJson(const tdistributionrecord& d)
{
    // Stays an empty array when the project has no destinations; the key is still written.
    QJsonArray destinations;
    for (const tdestinationrecord& dest : d.destination) {
        // The password stays out of the output: it would end up in
        // terminal scroll-back and logs of scripts.
        destinations.append(QJsonObject{{QStringLiteral("host"), dest.host},
                                        {QStringLiteral("port"), dest.port},
                                        {QStringLiteral("username"), dest.username},
                                        {QStringLiteral("passwordSet"), !dest.password.isEmpty()},
                                        {QStringLiteral("folder"), dest.folder}});
    }
    // fromStringList needs a QStringList, so the file names are copied into one through their
    // iterators.
    return QJsonObject{
        {QStringLiteral("filenames"), QJsonArray::fromStringList(QStringList(d.filename.begin(), d.filename.end()))},
        {QStringLiteral("destinations"), destinations},
        {QStringLiteral("lastdistributed"), DateToJson(d.lastdistributed)},
        {QStringLiteral("distributedby"), d.distributedby},
        {QStringLiteral("distributedversion"), d.distributedversion},
        {QStringLiteral("history"), CaretListToJson(d.history)}};
}

} // namespace

QJsonObject ProjectToJson(const tprojectrecord& p)
{
    // Entry i of this array must stay record i of p.revision: revisionList pairs the two by index
    // to add the archive path.
    QJsonArray revisions;
    for (const trevisionrecord& r : p.revision)
        revisions.append(revisionToJson(r));
    QJsonArray releases;
    for (const treleaserecord& r : p.release)
        releases.append(releaseToJson(r));
    QJsonArray customLocations;
    for (const QString& entry : p.custom_location) {
        // The first caret parts user and folder: "anna^/work/src" gives user "anna" and folder
        // "/work/src", and a later caret stays in the folder. An entry without a caret has index
        // -1 and becomes the folder, with an empty user.
        const qsizetype caret = entry.indexOf(u'^');
        customLocations.append(QJsonObject{{QStringLiteral("user"), caret < 0 ? QString() : entry.left(caret)},
                                           {QStringLiteral("folder"), caret < 0 ? entry : entry.mid(caret + 1)}});
    }
    // The key "revisions" is looked up by name in revisionList; renaming it here alone would make
    // that command print an empty list. QJsonObject sorts its keys, so the order written here does
    // not reach the output.
    return QJsonObject{{QStringLiteral("name"), p.name},
                       {QStringLiteral("publisher"), p.publisher},
                       {QStringLiteral("creator"), p.creator},
                       {QStringLiteral("date"), DateToJson(p.date)},
                       {QStringLiteral("description"), CaretListToJson(p.description)},
                       {QStringLiteral("shortdescr"), p.shortdescr},
                       {QStringLiteral("location"), p.location},
                       {QStringLiteral("excludefilter"), CaretListToJson(p.excludefilter)},
                       {QStringLiteral("state"), p.state},
                       {QStringLiteral("comments"), p.comments},
                       {QStringLiteral("notes"), CaretListToJson(p.notes)},
                       {QStringLiteral("emails"), CaretListToJson(p.emails)},
                       {QStringLiteral("NotesFilename"), p.NotesFilename},
                       {QStringLiteral("TodoFilename"), p.TodoFilename},
                       {QStringLiteral("ChecklistFilename"), p.ChecklistFilename},
                       {QStringLiteral("allowdelete"), p.allowdelete},
                       {QStringLiteral("allowupdate"), p.allowupdate},
                       {QStringLiteral("allowdistrevisions"), p.allowdistrevisions},
                       {QStringLiteral("requiretestforrelease"), p.requiretestforrelease},
                       {QStringLiteral("requireacceptedforrelease"), p.requireacceptedforrelease},
                       {QStringLiteral("filename"), p.filename},
                       {QStringLiteral("locked"), p.locked},
                       {QStringLiteral("modifier"), p.modifier},
                       {QStringLiteral("revisions"), revisions},
                       {QStringLiteral("releases"), releases},
                       {QStringLiteral("custom_locations"), customLocations},
                       {QStringLiteral("distrib"), distributionToJson(p.distrib)}};
}
