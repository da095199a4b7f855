#pragma once

// The stored fields of the project records, one table per record kind:
// key, member, encoding and default. The project file reads and writes
// through these tables, and the merge of two copies' changes compares
// through them, so a field added here is stored and merged alike.

#include "model/projectrecords.h"

#include <QString>
#include <QVector>

#include <variant>

namespace ProjectFields {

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

// Each table in the order the file holds it; a key new to an existing file
// lands at the end of its section in this order. The lists sit between the
// tables: the revision and release sections come after the project's head,
// then the custom locations, the distribution and the project's tail.
const QVector<Field<tprojectrecord>>& projectHead();
const QVector<Field<trevisionrecord>>& revisionFields();
const QVector<Field<treleaserecord>>& releaseFields();
// Keys "dest" + index + key in section "distrib".
const QVector<Field<tdestinationrecord>>& destinationFields();
// After the file names and the destinations.
const QVector<Field<tdistributionrecord>>& distributionTail();
const QVector<Field<tprojectrecord>>& projectTail();

template <typename R>
bool sameValue(const Field<R>& field, const R& a, const R& b)
{
    return std::visit([&](auto member) { return a.*member == b.*member; }, field.member);
}

template <typename R>
void copyValue(const Field<R>& field, const R& from, R& to)
{
    std::visit([&](auto member) { to.*member = from.*member; }, field.member);
}

QString dateText(double days);
QString decimalText(double value);

// The value as the person reads it (dates and decimals in the locale's form).
template <typename R>
QString valueText(const Field<R>& field, const R& record)
{
    using Type = typename Field<R>::Type;
    switch (field.type) {
    case Type::Text: return record.*std::get<QString R::*>(field.member);
    case Type::Integer: return QString::number(record.*std::get<int R::*>(field.member));
    case Type::Flag: return record.*std::get<bool R::*>(field.member) ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Date: return dateText(record.*std::get<double R::*>(field.member));
    case Type::Decimal: return decimalText(record.*std::get<double R::*>(field.member));
    }
    return QString();
}

} // namespace ProjectFields
