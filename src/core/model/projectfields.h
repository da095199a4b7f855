#pragma once

// The stored fields of the project records, one table per record kind:
// key, member, encoding and default, and what a person sees of each. The
// project file reads and writes through these tables, the merge of two
// copies' changes compares through them, vellum-cli prints them as JSON,
// and the project information and revision dialogs copy the fields their
// rows name into their forms, which vellum-cli fills from its options. So a
// field added here is stored, merged, shown and edited alike; a dialog only
// adds its widget.

#include "model/projectrecords.h"

#include <QString>
#include <QStringList>
#include <QVariant>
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

    // Beyond the file.
    QString name;             // the record's name for it (JSON, vellum-cli); the key when empty
    bool lines = false;       // a text holding a caret list: shown as its lines
    bool secret = false;      // never shown: only whether it is set
    QString form;             // the dialog's form edits it, vellum-cli sets it by this name
    bool creatorOnly = false; // only the project's creator may change it there

    QString fieldName() const { return name.isEmpty() ? key : name; }

    Field named(const char* recordName) const
    {
        Field f = *this;
        f.name = QLatin1String(recordName);
        return f;
    }
    Field caretList() const
    {
        Field f = *this;
        f.lines = true;
        return f;
    }
    Field hidden() const
    {
        Field f = *this;
        f.secret = true;
        return f;
    }
    // In the dialog's form, known by its record name or by `option`.
    Field edited(const char* option = nullptr) const
    {
        Field f = *this;
        f.form = option ? QLatin1String(option) : f.fieldName();
        return f;
    }
    Field creatorsOnly() const
    {
        Field f = *this;
        f.creatorOnly = true;
        return f;
    }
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

// The caret list's lines and back, and lines typed apart by "\n".
QStringList splitLines(const QString& caretList);
QString joinLines(const QStringList& lines);
QStringList textLines(const QString& text);
bool parseFlag(const QString& text, bool& value);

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

// The rows of a table that the dialog's form edits, in table order.
template <typename R>
QVector<Field<R>> formFields(const QVector<Field<R>>& table)
{
    QVector<Field<R>> rows;
    for (const Field<R>& f : table) {
        if (!f.form.isEmpty())
            rows.append(f);
    }
    return rows;
}

template <typename R>
const Field<R>* formField(const QVector<Field<R>>& table, const QString& form)
{
    for (const Field<R>& f : table) {
        if (!form.isEmpty() && f.form == form)
            return &f;
    }
    return nullptr;
}

// The value as a form or JSON holds it: text, the lines of a caret list,
// a Boolean, an integer or a double (dates and decimals).
template <typename R>
QVariant formValue(const Field<R>& field, const R& record)
{
    using Type = typename Field<R>::Type;
    switch (field.type) {
    case Type::Text: {
        const QString& text = record.*std::get<QString R::*>(field.member);
        return field.lines ? QVariant(splitLines(text)) : QVariant(text);
    }
    case Type::Integer: return record.*std::get<int R::*>(field.member);
    case Type::Flag: return record.*std::get<bool R::*>(field.member);
    case Type::Date:
    case Type::Decimal: return record.*std::get<double R::*>(field.member);
    }
    return QVariant();
}

template <typename R>
void setFormValue(const Field<R>& field, R& record, const QVariant& value)
{
    using Type = typename Field<R>::Type;
    switch (field.type) {
    case Type::Text:
        record.*std::get<QString R::*>(field.member) = field.lines ? joinLines(value.toStringList()) : value.toString();
        break;
    case Type::Integer: record.*std::get<int R::*>(field.member) = value.toInt(); break;
    case Type::Flag: record.*std::get<bool R::*>(field.member) = value.toBool(); break;
    case Type::Date:
    case Type::Decimal: record.*std::get<double R::*>(field.member) = value.toDouble(); break;
    }
}

// A value typed as text (vellum-cli): lines apart by "\n", Booleans as
// 1/0, true/false, yes/no, on/off, numbers with a dot. False, with a
// reason that names the field as `label` (its form name when empty), for
// text that is no value of the field's type.
template <typename R>
bool setFromText(const Field<R>& field, R& record, const QString& text, QString* error, QString label = QString())
{
    using Type = typename Field<R>::Type;
    if (label.isEmpty())
        label = field.form;
    QVariant value;
    QString reason;
    switch (field.type) {
    case Type::Text:
        if (field.lines)
            value = textLines(text);
        else if (text.contains(u'\n') || text.contains(u'\r'))
            reason = label + QStringLiteral(" holds one line");
        else
            value = text;
        break;
    case Type::Flag: {
        bool flag = false;
        if (parseFlag(text, flag))
            value = flag;
        else
            reason = u'"' + text + QStringLiteral("\" is no Boolean value for ") + label;
        break;
    }
    case Type::Integer:
    case Type::Decimal: {
        bool ok = false;
        const double number = text.trimmed().toDouble(&ok);
        if (ok && (field.type == Type::Decimal || number == double(int(number))))
            value = number;
        else
            reason = label + QStringLiteral(" takes a number");
        break;
    }
    case Type::Date: reason = label + QStringLiteral(" is set by the program"); break;
    }
    if (!reason.isEmpty()) {
        if (error)
            *error = reason;
        return false;
    }
    setFormValue(field, record, value);
    return true;
}

// Revisions and releases share the fields the revision dialog edits: the
// rows of `from` that its form names, copied into the rows of `to` of the
// same form name.
template <typename A, typename B>
void copyFormFields(const QVector<Field<A>>& fromTable, const A& from, const QVector<Field<B>>& toTable, B& to)
{
    for (const Field<A>& f : fromTable) {
        if (const Field<B>* t = formField(toTable, f.form))
            setFormValue(*t, to, formValue(f, from));
    }
}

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
