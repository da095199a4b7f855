#include "projectfields.h"

#include "common/localeformat.h"

namespace ProjectFields {

namespace {

template <typename R>
Field<R> text(const char* key, QString R::*member, const char* byDefault = "")
{
    return {QLatin1String(key), Field<R>::Type::Text, member, QLatin1String(byDefault)};
}
// A key that only some records carry: files of the others keep exactly the
// keys they always had.
template <typename R>
Field<R> optionalText(const char* key, QString R::*member)
{
    return {QLatin1String(key), Field<R>::Type::Text, member, QString(), 0, true};
}
template <typename R>
Field<R> integer(const char* key, int R::*member, int byDefault = 0)
{
    return {QLatin1String(key), Field<R>::Type::Integer, member, QString(), byDefault};
}
template <typename R>
Field<R> flag(const char* key, bool R::*member, bool byDefault)
{
    return {QLatin1String(key), Field<R>::Type::Flag, member, QString(), byDefault ? 1 : 0};
}
template <typename R>
Field<R> date(const char* key, double R::*member)
{
    return {QLatin1String(key), Field<R>::Type::Date, member};
}
template <typename R>
Field<R> decimal(const char* key, double R::*member)
{
    return {QLatin1String(key), Field<R>::Type::Decimal, member};
}

using P = tprojectrecord;
using V = trevisionrecord;
using L = treleaserecord;
using D = tdistributionrecord;
using T = tdestinationrecord;

} // namespace

// clang-format off
const QVector<Field<P>>& projectHead()
{
    static const QVector<Field<P>> fields{
        text("name", &P::name),
        text("publisher", &P::publisher),
        text("creator", &P::creator),
        date("date", &P::date),
        text("description", &P::description),
        text("shortdescr", &P::shortdescr),
        text("location", &P::location),
        text("exludefilter", &P::excludefilter),
        text("state", &P::state),
        text("comments", &P::comments),
        integer("revisions", &P::revisions),
        flag("allowdelete", &P::allowdelete, false),
        flag("allowupdate", &P::allowupdate, false),
        integer("releases", &P::releases),
        text("filename", &P::filename),
        text("locked", &P::locked),
        text("modifier", &P::modifier),
        text("notes", &P::notes),
        text("EMails", &P::emails),
        flag("allowdistrevisions", &P::allowdistrevisions, false),
        flag("requiretestforrelease", &P::requiretestforrelease, true),
        flag("requireacceptedforrelease", &P::requireacceptedforrelease, false),
    };
    return fields;
}

const QVector<Field<V>>& revisionFields()
{
    static const QVector<Field<V>> fields{
        text("name", &V::name, "0.0.0.0"),
        text("modifier", &V::modifier),
        date("date", &V::date),
        text("description", &V::description),
        text("notes", &V::notes),
        decimal("hours", &V::hours),
        text("testedby", &V::testedby),
        text("acceptedby", &V::acceptedby),
    };
    return fields;
}

const QVector<Field<L>>& releaseFields()
{
    static const QVector<Field<L>> fields{
        text("name", &L::name, "0.0.0.0"),
        text("revision", &L::revision, "0.0.0.0"),
        text("modifier", &L::modifier),
        date("date", &L::date),
        text("description", &L::description),
        text("notes", &L::notes),
        decimal("hours", &L::hours),
        text("testedby", &L::testedby),
        text("acceptedby", &L::acceptedby),
    };
    return fields;
}

const QVector<Field<T>>& destinationFields()
{
    static const QVector<Field<T>> fields{
        text("host", &T::host),
        integer("port", &T::port, 21),
        text("user", &T::username),
        text("pass", &T::password),
        text("fold", &T::folder),
        // The server key the person chose to trust for an encrypted destination.
        optionalText("trust", &T::trust),
    };
    return fields;
}

const QVector<Field<D>>& distributionTail()
{
    static const QVector<Field<D>> fields{
        date("last", &D::lastdistributed),
        text("lastby", &D::distributedby),
        text("lastversion", &D::distributedversion),
        text("history", &D::history),
    };
    return fields;
}

const QVector<Field<P>>& projectTail()
{
    static const QVector<Field<P>> fields{
        text("NotesFilename", &P::NotesFilename),
        text("TodoFilename", &P::TodoFilename),
        text("ChecklistFilename", &P::ChecklistFilename),
    };
    return fields;
}
// clang-format on

QString dateText(double days)
{
    return days == 0 ? QString() : LocaleFormat::DateTimeToStr(days);
}

QString decimalText(double value)
{
    return LocaleFormat::FloatToStr(value);
}

} // namespace ProjectFields
