#include "projectjson.h"

#include "common/daycount.h"
#include "common/textutils.h"
#include "jsontext.h"
#include "model/projectfields.h"
#include "model/projectrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdio>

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

using namespace ProjectFields;

// The name a field has in JSON; a secret only says whether it is set.
template <typename R>
QString jsonName(const Field<R>& f)
{
    return f.secret ? f.fieldName() + QStringLiteral("Set") : f.fieldName();
}

// Every field of the table by its record's name.
template <typename R>
void addFields(QJsonObject& json, const QVector<Field<R>>& table, const R& record)
{
    for (const Field<R>& f : table) {
        const QVariant value = formValue(f, record);
        if (f.secret)
            json.insert(jsonName(f), !value.toString().isEmpty());
        else if (f.type == Field<R>::Type::Date)
            json.insert(jsonName(f), DateToJson(value.toDouble()));
        else
            json.insert(jsonName(f), QJsonValue::fromVariant(value));
    }
}

template <typename R>
QJsonArray recordsToJson(const QVector<Field<R>>& table, const QVector<R>& records)
{
    QJsonArray list;
    for (const R& r : records) {
        QJsonObject json;
        addFields(json, table, r);
        list.append(json);
    }
    return list;
}

QJsonObject distributionToJson(const tdistributionrecord& d)
{
    // The password stays out of the output: it would end up in terminal
    // scroll-back and logs of scripts.
    QJsonObject json{
        {QStringLiteral("filenames"), QJsonArray::fromStringList(QStringList(d.filename.begin(), d.filename.end()))},
        {QStringLiteral("destinations"), recordsToJson(destinationFields(), d.destination)}};
    addFields(json, distributionTail(), d);
    return json;
}

QJsonObject projectToJson(const tprojectrecord& p, const QJsonArray& revisions, const QJsonArray& releases)
{
    QJsonArray customLocations;
    for (const QString& entry : p.custom_location) {
        const qsizetype caret = entry.indexOf(u'^');
        customLocations.append(QJsonObject{{QStringLiteral("user"), caret < 0 ? QString() : entry.left(caret)},
                                           {QStringLiteral("folder"), caret < 0 ? entry : entry.mid(caret + 1)}});
    }
    QJsonObject json;
    addFields(json, projectHead(), p);
    addFields(json, projectTail(), p);
    // The lists in place of their counts.
    json.insert(QStringLiteral("revisions"), revisions);
    json.insert(QStringLiteral("releases"), releases);
    json.insert(QStringLiteral("custom_locations"), customLocations);
    json.insert(QStringLiteral("distrib"), distributionToJson(p.distrib));
    return json;
}

// A value as QJsonDocument writes it, the value's own brackets at `depth`.
void appendValue(QByteArray& out, const QVariant& value, int depth)
{
    switch (value.typeId()) {
    case QMetaType::QString: JsonText::appendString(out, value.toString()); return;
    case QMetaType::QStringList: JsonText::appendStrings(out, value.toStringList(), depth); return;
    case QMetaType::Bool: out += value.toBool() ? "true" : "false"; return;
    case QMetaType::Int: out += QByteArray::number(value.toInt()); return;
    case QMetaType::Double: JsonText::appendNumber(out, value.toDouble()); return;
    default: break;
    }
    // Any other scalar a table may hold one day: Qt writes it.
    const QByteArray text = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
    out += QByteArrayView(text).sliced(1, text.size() - 2);
}

// A record as QJsonDocument writes it at `depth`, straight from its table,
// members in the order of their names as a QJsonObject keeps them.
template <typename R>
class RecordText
{
public:
    explicit RecordText(const QVector<Field<R>>& table)
    {
        for (const Field<R>& f : table)
            m_members.append({jsonName(f), &f});
        std::sort(m_members.begin(), m_members.end(), [](const Member& a, const Member& b) { return a.name < b.name; });
    }

    void append(QByteArray& out, const R& record, int depth) const
    {
        JsonText::appendIndent(out, depth);
        out += "{\n";
        for (qsizetype i = 0; i < m_members.size(); ++i) {
            const Member& m = m_members.at(i);
            JsonText::appendIndent(out, depth + 1);
            JsonText::appendString(out, m.name);
            out += ": ";
            const QVariant value = formValue(*m.field, record);
            if (m.field->secret)
                out += value.toString().isEmpty() ? "false" : "true";
            else if (m.field->type == Field<R>::Type::Date)
                appendDate(out, value.toDouble(), depth + 1);
            else
                appendValue(out, value, depth + 1);
            out += i + 1 < m_members.size() ? ",\n" : "\n";
        }
        JsonText::appendIndent(out, depth);
        out += '}';
    }

private:
    struct Member
    {
        QString name;
        const Field<R>* field;
    };

    static void appendDate(QByteArray& out, double days, int depth)
    {
        out += "{\n";
        JsonText::appendIndent(out, depth + 1);
        out += "\"days\": ";
        JsonText::appendNumber(out, days);
        out += ",\n";
        JsonText::appendIndent(out, depth + 1);
        out += "\"iso\": ";
        QString iso;
        if (isoText(days, iso))
            JsonText::appendString(out, iso);
        else
            out += "null";
        out += '\n';
        JsonText::appendIndent(out, depth);
        out += '}';
    }

    QVarLengthArray<Member, 16> m_members;
};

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
template <typename R>
bool writeRecords(const QVector<Field<R>>& table, const QVector<R>& records, int depth, QIODevice& out)
{
    const RecordText<R> text(table);
    QByteArray chunk;
    chunk.reserve(1 << 17);
    for (qsizetype i = 0; i < records.size(); ++i) {
        text.append(chunk, records.at(i), depth);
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
    return projectToJson(p, recordsToJson(revisionFields(), p.revision), recordsToJson(releaseFields(), p.release));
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
        const bool written = revisions ? writeRecords(revisionFields(), p.revision, depth, out)
                                       : writeRecords(releaseFields(), p.release, depth, out);
        if (!written)
            return false;
        from = frame.indexOf('\n', at) + 1;
    }
    return out.write(frame.constData() + from, frame.size() - from) == frame.size() - from;
}
