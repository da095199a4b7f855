#include "projectjson.h"

#include "common/daycount.h"
#include "common/textutils.h"
#include "model/projectfields.h"
#include "model/projectrecords.h"

#include <QJsonArray>

QJsonValue DateToJson(double days)
{
    QJsonObject date;
    QDate d;
    QTime t;
    if (days != 0 && DaysToDateAndTime(days, d, t))
        // Date and time apart: a local QDateTime would consult the time zone for every date.
        date.insert(QStringLiteral("iso"),
                    QString(d.toString(Qt::ISODate) + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss"))));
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

// Every field of the table by its record's name; a secret only says whether it is set.
template <typename R>
void addFields(QJsonObject& json, const QVector<Field<R>>& table, const R& record)
{
    for (const Field<R>& f : table) {
        const QVariant value = formValue(f, record);
        if (f.secret)
            json.insert(f.fieldName() + QStringLiteral("Set"), !value.toString().isEmpty());
        else if (f.type == Field<R>::Type::Date)
            json.insert(f.fieldName(), DateToJson(value.toDouble()));
        else
            json.insert(f.fieldName(), QJsonValue::fromVariant(value));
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

} // namespace

QJsonObject ProjectToJson(const tprojectrecord& p)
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
    json.insert(QStringLiteral("revisions"), recordsToJson(revisionFields(), p.revision));
    json.insert(QStringLiteral("releases"), recordsToJson(releaseFields(), p.release));
    json.insert(QStringLiteral("custom_locations"), customLocations);
    json.insert(QStringLiteral("distrib"), distributionToJson(p.distrib));
    return json;
}
