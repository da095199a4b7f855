#include "projectjson.h"

#include "common/daycount.h"
#include "common/textutils.h"
#include "jsontext.h"
#include "model/projectrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Date and time apart: a local QDateTime would consult the time zone for every date.
bool isoText(double days, QString& text)
{
    QDate d;
    QTime t;
    if (days == 0 || !DaysToDateAndTime(days, d, t))
        return false;
    if (d.year() < 1 || d.year() > 9999) {
        text = d.toString(Qt::ISODate) + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss"));
        return true;
    }
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                  t.minute(), t.second());
    text = QString::fromLatin1(buffer);
    return true;
}

} // namespace

QJsonValue DateToJson(double days)
{
    QJsonObject date;
    QString iso;
    if (isoText(days, iso))
        date.insert(QStringLiteral("iso"), iso);
    else
        date.insert(QStringLiteral("iso"), QJsonValue::Null);
    date.insert(QStringLiteral("days"), days);
    return date;
}

QJsonValue CaretListToJson(const QString& caretList)
{
    return QJsonArray::fromStringList(SplitCaretList(caretList));
}

namespace {

// A record's members, named once for the two writers below.
template <typename Out>
void revisionMembers(Out& out, const trevisionrecord& r)
{
    out.text("name", r.name);
    out.text("modifier", r.modifier);
    out.date("date", r.date);
    out.lines("description", r.description);
    out.lines("notes", r.notes);
    out.number("hours", r.hours);
    out.text("testedby", r.testedby);
    out.text("acceptedby", r.acceptedby);
}

template <typename Out>
void releaseMembers(Out& out, const treleaserecord& r)
{
    out.text("name", r.name);
    out.text("revision", r.revision);
    out.text("modifier", r.modifier);
    out.date("date", r.date);
    out.lines("description", r.description);
    out.lines("notes", r.notes);
    out.number("hours", r.hours);
    out.text("testedby", r.testedby);
    out.text("acceptedby", r.acceptedby);
}

// Members into a QJsonObject.
struct ObjectOut
{
    QJsonObject object;
    void text(const char* key, const QString& value) { object.insert(QLatin1String(key), value); }
    void date(const char* key, double days) { object.insert(QLatin1String(key), DateToJson(days)); }
    void lines(const char* key, const QString& caretList)
    {
        object.insert(QLatin1String(key), CaretListToJson(caretList));
    }
    void number(const char* key, double value) { object.insert(QLatin1String(key), value); }
};

// Members as text, as QJsonDocument writes the object at `depth` (keys sorted).
struct TextOut
{
    enum class Kind { Text, Date, Lines, Number };
    struct Member
    {
        const char* key;
        Kind kind;
        const QString* text;
        double number;
    };
    QVarLengthArray<Member, 12> members;

    void text(const char* key, const QString& value) { members.append({key, Kind::Text, &value, 0}); }
    void date(const char* key, double days) { members.append({key, Kind::Date, nullptr, days}); }
    void lines(const char* key, const QString& caretList) { members.append({key, Kind::Lines, &caretList, 0}); }
    void number(const char* key, double value) { members.append({key, Kind::Number, nullptr, value}); }

    void write(QByteArray& out, int depth)
    {
        std::sort(members.begin(), members.end(),
                  [](const Member& a, const Member& b) { return std::strcmp(a.key, b.key) < 0; });
        JsonText::appendIndent(out, depth);
        out += "{\n";
        for (qsizetype i = 0; i < members.size(); ++i) {
            const Member& m = members.at(i);
            JsonText::appendIndent(out, depth + 1);
            out += '"';
            out += m.key;
            out += "\": ";
            switch (m.kind) {
            case Kind::Text: JsonText::appendString(out, *m.text); break;
            case Kind::Number: JsonText::appendNumber(out, m.number); break;
            case Kind::Lines: JsonText::appendStrings(out, SplitCaretList(*m.text), depth + 1); break;
            case Kind::Date: {
                out += "{\n";
                JsonText::appendIndent(out, depth + 2);
                out += "\"days\": ";
                JsonText::appendNumber(out, m.number);
                out += ",\n";
                JsonText::appendIndent(out, depth + 2);
                out += "\"iso\": ";
                QString iso;
                if (isoText(m.number, iso))
                    JsonText::appendString(out, iso);
                else
                    out += "null";
                out += '\n';
                JsonText::appendIndent(out, depth + 1);
                out += '}';
                break;
            }
            }
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        JsonText::appendIndent(out, depth);
        out += '}';
    }
};

QJsonObject revisionToJson(const trevisionrecord& r)
{
    ObjectOut out;
    revisionMembers(out, r);
    return out.object;
}

QJsonObject releaseToJson(const treleaserecord& r)
{
    ObjectOut out;
    releaseMembers(out, r);
    return out.object;
}

QJsonObject distributionToJson(const tdistributionrecord& d)
{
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
    return QJsonObject{
        {QStringLiteral("filenames"), QJsonArray::fromStringList(QStringList(d.filename.begin(), d.filename.end()))},
        {QStringLiteral("destinations"), destinations},
        {QStringLiteral("lastdistributed"), DateToJson(d.lastdistributed)},
        {QStringLiteral("distributedby"), d.distributedby},
        {QStringLiteral("distributedversion"), d.distributedversion},
        {QStringLiteral("history"), CaretListToJson(d.history)}};
}

} // namespace

namespace {

QJsonObject projectToJson(const tprojectrecord& p, const QJsonArray& revisions, const QJsonArray& releases)
{
    QJsonArray customLocations;
    for (const QString& entry : p.custom_location) {
        const qsizetype caret = entry.indexOf(u'^');
        customLocations.append(QJsonObject{{QStringLiteral("user"), caret < 0 ? QString() : entry.left(caret)},
                                           {QStringLiteral("folder"), caret < 0 ? entry : entry.mid(caret + 1)}});
    }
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

// Stands for a record list in the document until its records are written;
// random, so that no text of the project can be taken for it.
QString placeholder()
{
    return QStringLiteral("vellum-records-%1%2")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// The records of one list as QJsonDocument writes the elements of an array
// at `depth`.
template <typename R, typename Members>
bool writeRecords(const QVector<R>& records, const Members& members, int depth, QIODevice& out)
{
    QByteArray chunk;
    chunk.reserve(1 << 17);
    for (qsizetype i = 0; i < records.size(); ++i) {
        TextOut text;
        members(text, records.at(i));
        text.write(chunk, depth);
        chunk += i + 1 < records.size() ? ",\n" : "\n";
        if (chunk.size() >= (1 << 16) || i + 1 == records.size()) {
            if (out.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    return true;
}

} // namespace

QJsonObject ProjectToJson(const tprojectrecord& p)
{
    QJsonArray revisions;
    for (const trevisionrecord& r : p.revision)
        revisions.append(revisionToJson(r));
    QJsonArray releases;
    for (const treleaserecord& r : p.release)
        releases.append(releaseToJson(r));
    return projectToJson(p, revisions, releases);
}

bool WriteProjectJson(const tprojectrecord& p, QIODevice& out)
{
    // The document with each list standing in as one element: that
    // element's line is where the records go, at the element's depth.
    const QString revisionsToken = placeholder();
    const QString releasesToken = placeholder();
    const QByteArray frame =
        QJsonDocument(projectToJson(p, p.revision.isEmpty() ? QJsonArray() : QJsonArray{revisionsToken},
                                    p.release.isEmpty() ? QJsonArray() : QJsonArray{releasesToken}))
            .toJson(QJsonDocument::Indented);
    const QByteArray revisionsHere = '"' + revisionsToken.toUtf8() + '"';
    const QByteArray releasesHere = '"' + releasesToken.toUtf8() + '"';
    qsizetype from = 0;
    for (;;) {
        const qsizetype revisionsAt = frame.indexOf(revisionsHere, from);
        const qsizetype releasesAt = frame.indexOf(releasesHere, from);
        if (revisionsAt < 0 && releasesAt < 0)
            break;
        const bool revisions = releasesAt < 0 || (revisionsAt >= 0 && revisionsAt < releasesAt);
        const qsizetype at = revisions ? revisionsAt : releasesAt;
        const qsizetype lineStart = frame.lastIndexOf('\n', at) + 1;
        if (out.write(frame.constData() + from, lineStart - from) != lineStart - from)
            return false;
        const int depth = int((at - lineStart) / 4);
        const bool written = revisions ? writeRecords(p.revision, revisionMembers<TextOut>, depth, out)
                                       : writeRecords(p.release, releaseMembers<TextOut>, depth, out);
        if (!written)
            return false;
        from = frame.indexOf('\n', at) + 1;
    }
    return out.write(frame.constData() + from, frame.size() - from) == frame.size() - from;
}
