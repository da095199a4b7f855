/*
 * Builds the field tables row by row and holds the text conversions that the header's templates
 * call. A small builder picks the encoding for each row, and chained calls such as named() or
 * edited() each return a changed copy, which ends up in the table. The tables are function-local
 * statics, built on first call and constant afterwards, so the pointers formField returns into
 * them stay valid. Row order matters, because the project file writes its keys in that order.
 */
#include "projectfields.h"

#include "common/localeformat.h"
#include "common/textutils.h"

namespace ProjectFields {

namespace {

template <typename R>
Field<R> text(const char* key, QString R::*member, const char* byDefault = "")
{
    // The values fill Field's members in declaration order, so reordering that struct breaks these
    // builders.
    return {QLatin1String(key), Field<R>::Type::Text, member, QLatin1String(byDefault)};
}
// A key that only some records carry: files of the others keep exactly the
// keys they always had.
template <typename R>
Field<R> optionalText(const char* key, QString R::*member)
{
    // The 0 only fills the integer slot to reach `optional`, which makes writeFields delete the
    // key when the text is empty.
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
    // The default travels in the integer slot as 1 or 0, and readFields turns it back with `!= 0`.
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
    // Differs from date() only in the type. Both take a double member, so the compiler accepts the
    // wrong builder, but the value would then be stored and shown in the other format.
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
    // named() has to come before a bare edited(), which takes the form name from fieldName() at
    // that moment: "EMails" gets the form name "emails" this way, but would get "EMails" the other
    // way round.
    static const QVector<Field<P>> fields{
        text("name", &P::name).edited(),
        text("publisher", &P::publisher).edited(),
        text("creator", &P::creator).edited(),
        date("date", &P::date),
        text("description", &P::description).caretList().edited(),
        text("shortdescr", &P::shortdescr).edited(),
        text("location", &P::location).edited().creatorsOnly(),
        text("exludefilter", &P::excludefilter).named("excludefilter").caretList().edited(),
        text("state", &P::state).edited(),
        text("comments", &P::comments).edited(),
        integer("revisions", &P::revisions),
        flag("allowdelete", &P::allowdelete, false).edited().creatorsOnly(),
        flag("allowupdate", &P::allowupdate, false).edited().creatorsOnly(),
        integer("releases", &P::releases),
        text("filename", &P::filename),
        text("locked", &P::locked),
        text("modifier", &P::modifier),
        text("notes", &P::notes).caretList().edited(),
        text("EMails", &P::emails).named("emails").caretList().edited(),
        flag("allowdistrevisions", &P::allowdistrevisions, false).edited().creatorsOnly(),
        flag("requiretestforrelease", &P::requiretestforrelease, true).edited().creatorsOnly(),
        flag("requireacceptedforrelease", &P::requireacceptedforrelease, false).edited().creatorsOnly(),
    };
    return fields;
}

const QVector<Field<V>>& revisionFields()
{
    // copyFormFields pairs these rows with those of releaseFields by form name, so a name changed
    // in one table alone silently stops that field from being copied.
    static const QVector<Field<V>> fields{
        text("name", &V::name, "0.0.0.0").edited("name"),
        text("modifier", &V::modifier).edited("modified-by"),
        date("date", &V::date),
        text("description", &V::description).caretList().edited("description"),
        text("notes", &V::notes).caretList().edited("notes"),
        decimal("hours", &V::hours).edited("hours"),
        text("testedby", &V::testedby).edited("tested-by"),
        text("acceptedby", &V::acceptedby).edited("accepted-by"),
    };
    return fields;
}

const QVector<Field<L>>& releaseFields()
{
    // "revision" and "date" have no form name, so copyFormFields leaves them as they are in the
    // target.
    static const QVector<Field<L>> fields{
        text("name", &L::name, "0.0.0.0").edited("name"),
        text("revision", &L::revision, "0.0.0.0"),
        text("modifier", &L::modifier).edited("modified-by"),
        date("date", &L::date),
        text("description", &L::description).caretList().edited("description"),
        text("notes", &L::notes).caretList().edited("notes"),
        decimal("hours", &L::hours).edited("hours"),
        text("testedby", &L::testedby).edited("tested-by"),
        text("acceptedby", &L::acceptedby).edited("accepted-by"),
    };
    return fields;
}

const QVector<Field<T>>& destinationFields()
{
    // Keys follow "dest" and the index, so the second destination's port is "dest1port". A key
    // starting with a digit would blur into the index that removeDeletedDestinations parses.
    static const QVector<Field<T>> fields{
        text("host", &T::host),
        integer("port", &T::port, 21),
        text("user", &T::username).named("username"),
        text("pass", &T::password).named("password").hidden(),
        text("fold", &T::folder).named("folder"),
        // The server key the person chose to trust for an encrypted destination.
        optionalText("trust", &T::trust),
    };
    return fields;
}

const QVector<Field<D>>& distributionTail()
{
    static const QVector<Field<D>> fields{
        date("last", &D::lastdistributed).named("lastdistributed"),
        text("lastby", &D::distributedby).named("distributedby"),
        text("lastversion", &D::distributedversion).named("distributedversion"),
        text("history", &D::history).caretList(),
    };
    return fields;
}

const QVector<Field<P>>& projectTail()
{
    // Shares the "project" section with projectHead, so a key may not appear in both tables.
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
    // Zero means no date, which is also what readFields stores for a missing key.
    return days == 0 ? QString() : LocaleFormat::DateTimeToStr(days);
}

QString decimalText(double value)
{
    return LocaleFormat::FloatToStr(value);
}

QStringList splitLines(const QString& caretList)
{
    return SplitCaretList(caretList);
}

QString joinLines(const QStringList& lines)
{
    return JoinCaretList(lines);
}

QStringList textLines(const QString& text)
{
    // Splitting an empty string would give one empty line instead of none.
    if (text.isEmpty())
        return QStringList();
    QString joined = text;
    // "a\r\nb\n" becomes "a", "b" and an empty last line; a lone "\r" stays in its line.
    joined.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return joined.split(u'\n');
}

bool parseFlag(const QString& text, bool& value)
{
    // Case and outer spaces don't count, so " Yes " is true. Other text, including empty text,
    // returns false and leaves `value` untouched.
    const QString t = text.trimmed().toLower();
    for (const char* yes : {"1", "true", "yes", "on"}) {
        if (t == QLatin1String(yes)) {
            value = true;
            return true;
        }
    }
    for (const char* no : {"0", "false", "no", "off"}) {
        if (t == QLatin1String(no)) {
            value = false;
            return true;
        }
    }
    return false;
}

} // namespace ProjectFields
