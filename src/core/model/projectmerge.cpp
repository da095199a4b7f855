/*
 * Merges two edited copies of a project against their common base and reports what could not be
 * reconciled. Field tables are sorted into record kinds, which say how records are matched, which
 * fields can conflict and which are mere stamps. A Merger applies these kinds to single records,
 * to lists and to whole values, appending to one shared conflict list as it goes. The merge starts
 * from the file's current state, brings in this copy's changes, and sets the counts at the end,
 * once the lists are final. A separate comparison of stored fields decides whether either side
 * changed anything at all.
 */
#include "projectmerge.h"

#include "common/textutils.h"
#include "model/projectfields.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

using ProjectFields::Field;

namespace {

// These two texts stand in for a value when a whole record is in conflict.
// MergeConflict::describe() compares against kDeleted to choose its wording, so both places must
// use the same constant.
const QString kDeleted = QStringLiteral("(deleted)");
const QString kChanged = QStringLiteral("(changed)");

// A custom source folder as a record of its own, so it merges like the others.
struct CustomLocation
{
    QString entry; // user + "^" + folder
};

const QVector<Field<CustomLocation>>& customLocationFields()
{
    // The field holds the whole entry, user included. Records are paired by user before they are
    // compared, so for a pair that has a caret a difference here can only be in the folder part.
    static const QVector<Field<CustomLocation>> fields{
        {QStringLiteral("folder"), Field<CustomLocation>::Type::Text, &CustomLocation::entry}};
    return fields;
}

// How one kind of record is told apart across copies, named in a message,
// and which of its fields only say who changed it last and when.
template <typename R>
struct RecordKind
{
    // The identity need not be unique: Merger::keysOf() adds a counter to tell repeats apart.
    std::function<QString(const R&)> identity;
    std::function<QString(const R&)> label;
    QVector<Field<R>> content;
    // Differences in these fields never raise a conflict. They are copied as a group from one
    // side, so a modifier is not paired with the other side's date.
    QVector<Field<R>> stamps;
    // Null for kinds without a date; record() then prefers this copy where it would otherwise
    // compare dates.
    double R::*stampDate = nullptr;
    QSet<QString> secret; // keys whose values are never shown
};

// Splits a field table into stamps and content. A key named in neither list becomes content, so a
// field added to the table is merged and can conflict without a change here. The caller must still
// set identity and label, since calling an empty std::function throws.
template <typename R>
RecordKind<R> kindOf(const QVector<Field<R>>& table, const QStringList& stampKeys, const QStringList& leftOut,
                     double R::*stampDate = nullptr)
{
    RecordKind<R> kind;
    for (const Field<R>& f : table) {
        if (leftOut.contains(f.key))
            continue;
        (stampKeys.contains(f.key) ? kind.stamps : kind.content).append(f);
    }
    kind.stampDate = stampDate;
    return kind;
}

// An empty field list compares as equal, which is how kinds without stamps skip the stamp step in
// record().
template <typename R>
bool sameFields(const QVector<Field<R>>& fields, const R& a, const R& b)
{
    return std::all_of(fields.begin(), fields.end(),
                       [&](const Field<R>& f) { return ProjectFields::sameValue(f, a, b); });
}

template <typename R>
bool sameRecord(const RecordKind<R>& kind, const R& a, const R& b)
{
    return sameFields(kind.content, a, b) && sameFields(kind.stamps, a, b);
}

const QSet<QString>& caretListKeys()
{
    static const QSet<QString> keys{QStringLiteral("description"), QStringLiteral("notes")};
    return keys;
}

// Gives the text of one field for a conflict message. Secret keys are answered before the value is
// read, so a changed password is reported as "(hidden)" on both sides.
template <typename R>
QString shown(const RecordKind<R>& kind, const Field<R>& field, const R& record)
{
    if (kind.secret.contains(field.key))
        return QStringLiteral("(hidden)");
    QString value = ProjectFields::valueText(field, record);
    if (!caretListKeys().contains(field.key))
        return value;
    // A multi-line text as the person wrote it, on one line; a last line
    // without its caret (a hand-edited file) is a line too.
    if (!value.isEmpty() && !value.endsWith(u'^'))
        value += u'^';
    return SplitCaretList(value).join(QStringLiteral(" / "));
}

class Merger
{
public:
    // Keeps a reference to the caller's vector, which must outlive the merger.
    Merger(MergeKeep keep, QVector<MergeConflict>& conflicts)
        : m_keep(keep)
        , m_conflicts(conflicts)
    {
    }

    // One record both sides hold; `base` is null when both added it.
    template <typename R>
    R record(const RecordKind<R>& kind, const R* base, const R& mine, const R& theirs)
    {
        // Starting from theirs means that a field outside both tables, such as a project's lists,
        // keeps the file's value until the caller replaces it.
        R merged = theirs;
        // The conflict list is shared by the whole merge, so its size is noted here to tell later
        // whether this very record added to it.
        const qsizetype conflictsBefore = m_conflicts.size();
        bool mineContent = false;
        bool theirsContent = false;
        for (const Field<R>& f : kind.content) {
            // Without a base, each field counts as changed on both sides. Two records added under
            // one name therefore merge quietly where they agree and conflict where they differ.
            const bool mc = !base || !ProjectFields::sameValue(f, *base, mine);
            const bool tc = !base || !ProjectFields::sameValue(f, *base, theirs);
            mineContent |= mc;
            theirsContent |= tc;
            if (!mc)
                continue;
            // Example: base 2, mine 3, theirs 2 gives 3, and 3 on both sides gives 3. With mine 3
            // and theirs 4 neither test holds, and the conflict below is recorded.
            if (!tc || ProjectFields::sameValue(f, mine, theirs)) {
                ProjectFields::copyValue(f, mine, merged);
                continue;
            }
            m_conflicts.append({kind.label(mine), f.key, shown(kind, f, mine), shown(kind, f, theirs)});
            // For MergeKeep::Theirs nothing needs copying, as merged already holds that value.
            if (m_keep == MergeKeep::Mine)
                ProjectFields::copyValue(f, mine, merged);
        }
        if (!sameFields(kind.stamps, mine, theirs)) {
            const bool mineStamp = !base || !sameFields(kind.stamps, *base, mine);
            const bool theirsStamp = !base || !sameFields(kind.stamps, *base, theirs);
            bool takeMine;
            // The stamps go to the side that alone changed content, even if the other has a later
            // date. If content does not decide, the side that alone changed its stamps wins, then
            // the side named by keep if this record had a conflict, and last the later date. With
            // dates 100 in mine and 101 in theirs, theirs wins; equal dates go to mine.
            if (mineContent != theirsContent)
                takeMine = mineContent;
            else if (mineStamp != theirsStamp)
                takeMine = mineStamp;
            else if (m_conflicts.size() > conflictsBefore)
                takeMine = m_keep == MergeKeep::Mine;
            else
                takeMine = !kind.stampDate || mine.*kind.stampDate >= theirs.*kind.stampDate;
            if (takeMine) {
                for (const Field<R>& f : kind.stamps)
                    ProjectFields::copyValue(f, mine, merged);
            }
        }
        return merged;
    }

    // One side deleted what the other changed: a conflict of the whole record.
    template <typename R>
    bool keepChanged(const RecordKind<R>& kind, const R& base, const R& changed, bool changedIsMine)
    {
        if (sameRecord(kind, base, changed))
            return false;
        m_conflicts.append(
            {kind.label(changed), QString(), changedIsMine ? kChanged : kDeleted, changedIsMine ? kDeleted : kChanged});
        // True when the side named by keep is the one that made the change: Mine with a change of
        // ours, or Theirs with a change of theirs. In the other two cases the deletion wins.
        return (m_keep == MergeKeep::Mine) == changedIsMine;
    }

    // Merges a list in two passes. The first follows theirs and so sets the order; the second adds
    // records that only mine holds. A record missing from both sides is visited by neither pass
    // and is gone.
    template <typename R>
    QVector<R> list(const RecordKind<R>& kind, const QVector<R>& base, const QVector<R>& mine, const QVector<R>& theirs)
    {
        const QStringList baseKeys = keysOf(kind, base);
        const QStringList mineKeys = keysOf(kind, mine);
        const QStringList theirsKeys = keysOf(kind, theirs);
        const QHash<QString, qsizetype> inBase = indexOf(baseKeys);
        const QHash<QString, qsizetype> inMine = indexOf(mineKeys);
        const QHash<QString, qsizetype> inTheirs = indexOf(theirsKeys);

        QVector<R> out;
        // Runs parallel to out, key for record, so every append or insert must be made to both or
        // the positions found below would be wrong.
        QStringList outKeys;
        for (qsizetype t = 0; t < theirs.size(); ++t) {
            const QString& key = theirsKeys.at(t);
            const auto b = inBase.constFind(key);
            const auto m = inMine.constFind(key);
            if (m != inMine.cend()) {
                out.append(record(kind, b != inBase.cend() ? &base.at(*b) : nullptr, mine.at(*m), theirs.at(t)));
                outKeys.append(key);
            } else if (b == inBase.cend() || keepChanged(kind, base.at(*b), theirs.at(t), false)) {
                out.append(theirs.at(t)); // theirs added it, or changed what this copy deleted
                outKeys.append(key);
            }
        }
        for (qsizetype m = 0; m < mine.size(); ++m) {
            const QString& key = mineKeys.at(m);
            // The first pass has already merged this record with its counterpart.
            if (inTheirs.contains(key))
                continue;
            const auto b = inBase.constFind(key);
            if (b == inBase.cend()) {
                // New here: the latest of all, after what the file holds now.
                out.append(mine.at(m));
                outKeys.append(key);
            } else if (keepChanged(kind, base.at(*b), mine.at(m), true)) {
                // Kept against their deletion: where it stood, after its predecessor here.
                qsizetype at = 0;
                // Walks back through this copy's order to the nearest record that is still in the
                // result. Example: mine is A, B, C and theirs is A, C, with B changed here and
                // kept. A is found at 0, so B goes in at 1 and the result is A, B, C. If no
                // predecessor is left, B goes to the front.
                for (qsizetype p = m - 1; p >= 0; --p) {
                    const qsizetype found = outKeys.indexOf(mineKeys.at(p));
                    if (found >= 0) {
                        at = found + 1;
                        break;
                    }
                }
                out.insert(at, mine.at(m));
                outKeys.insert(at, key);
            }
        }
        return out;
    }

    // A whole value (a list kept as one field) merged three ways.
    template <typename T>
    T value(const QString& record, const QString& field, const T& base, const T& mine, const T& theirs,
            const std::function<QString(const T&)>& text)
    {
        // With mine unchanged, or both sides equal, theirs is already the answer. Testing this
        // first leaves only real differences for the conflict below.
        if (mine == base || mine == theirs)
            return theirs;
        if (theirs == base)
            return mine;
        m_conflicts.append({record, field, text(mine), text(theirs)});
        return m_keep == MergeKeep::Mine ? mine : theirs;
    }

private:
    // Makes one key per record, in list order, from its identity and the number of equal
    // identities before it. Two records named "1.2" get the counters 0 and 1, so the first pairs
    // with the first of the other copies and the second with the second. This also keeps the keys
    // unique, which indexOf() needs, as a repeated key would overwrite the earlier position.
    template <typename R>
    static QStringList keysOf(const RecordKind<R>& kind, const QVector<R>& records)
    {
        QStringList keys;
        QHash<QString, int> seen;
        for (const R& r : records) {
            const QString id = kind.identity(r);
            keys << id + QChar(0x1f) + QString::number(seen[id]++);
        }
        return keys;
    }

    static QHash<QString, qsizetype> indexOf(const QStringList& keys)
    {
        QHash<QString, qsizetype> index;
        for (qsizetype i = 0; i < keys.size(); ++i)
            index.insert(keys.at(i), i);
        return index;
    }

    MergeKeep m_keep;
    QVector<MergeConflict>& m_conflicts;
};

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// There is one project per copy, so it goes straight to record() and its identity is never used
// for matching. It has no stamp date, so when both sides changed different fields without a
// conflict the modifier comes from mine.
const RecordKind<tprojectrecord>& projectKind()
{
    static const RecordKind<tprojectrecord> kind = [] {
        // The counts follow the lists; the file name is where this copy found the file.
        const QStringList leftOut{QStringLiteral("revisions"), QStringLiteral("releases"), QStringLiteral("filename")};
        QVector<Field<tprojectrecord>> table = ProjectFields::projectHead();
        table += ProjectFields::projectTail();
        RecordKind<tprojectrecord> k = kindOf(table, {QStringLiteral("modifier")}, leftOut);
        k.identity = [](const tprojectrecord&) -> QString { return QString(); };
        k.label = [](const tprojectrecord&) -> QString { return QStringLiteral("project"); };
        return k;
    }();
    return kind;
}

const RecordKind<trevisionrecord>& revisionKind()
{
    static const RecordKind<trevisionrecord> kind = [] {
        RecordKind<trevisionrecord> k =
            kindOf(ProjectFields::revisionFields(), {QStringLiteral("modifier"), QStringLiteral("date")}, {},
                   &trevisionrecord::date);
        k.identity = [](const trevisionrecord& r) -> QString { return r.name; };
        k.label = [](const trevisionrecord& r) -> QString { return QStringLiteral("revision \"%1\"").arg(r.name); };
        return k;
    }();
    return kind;
}

const RecordKind<treleaserecord>& releaseKind()
{
    static const RecordKind<treleaserecord> kind = [] {
        RecordKind<treleaserecord> k =
            kindOf(ProjectFields::releaseFields(), {QStringLiteral("modifier"), QStringLiteral("date")}, {},
                   &treleaserecord::date);
        k.identity = [](const treleaserecord& r) -> QString { return r.name; };
        k.label = [](const treleaserecord& r) -> QString { return QStringLiteral("release \"%1\"").arg(r.name); };
        return k;
    }();
    return kind;
}

QString destinationLine(const tdestinationrecord& d)
{
    if (d.host.isEmpty())
        return QStringLiteral("[DIR] ") + d.folder;
    return QStringLiteral("[FTP] ") + d.host + QStringLiteral(" (") + d.folder + u')';
}

// Without stamps, everything but the matching key is merged field by field: a port changed here
// and a user name changed in the file both survive.
const RecordKind<tdestinationrecord>& destinationKind()
{
    static const RecordKind<tdestinationrecord> kind = [] {
        RecordKind<tdestinationrecord> k = kindOf(ProjectFields::destinationFields(), {}, {});
        // The separator keeps the two parts apart: host "ab" with folder "c" must not match host
        // "a" with folder "bc".
        k.identity = [](const tdestinationrecord& d) -> QString { return d.host + QChar(0x1e) + d.folder; };
        k.label = [](const tdestinationrecord& d) -> QString {
            return QStringLiteral("destination \"%1\"").arg(destinationLine(d));
        };
        k.secret.insert(QStringLiteral("pass"));
        return k;
    }();
    return kind;
}

// Returns the text before the first caret, so "ann^/src" gives "ann". An entry without a caret
// gives an empty user, and several such entries are then told apart by their order.
QString userOf(const CustomLocation& location)
{
    const qsizetype caret = location.entry.indexOf(u'^');
    return caret < 0 ? QString() : location.entry.left(caret);
}

const RecordKind<CustomLocation>& customLocationKind()
{
    static const RecordKind<CustomLocation> kind = [] {
        RecordKind<CustomLocation> k = kindOf(customLocationFields(), {}, {});
        k.identity = userOf;
        k.label = [](const CustomLocation& c) -> QString {
            return QStringLiteral("source folder of \"%1\"").arg(userOf(c));
        };
        return k;
    }();
    return kind;
}

// The summary of the last run: whichever side distributed, or the later run.
const RecordKind<tdistributionrecord>& lastRunKind()
{
    static const RecordKind<tdistributionrecord> kind = [] {
        RecordKind<tdistributionrecord> k =
            kindOf(ProjectFields::distributionTail(),
                   {QStringLiteral("last"), QStringLiteral("lastby"), QStringLiteral("lastversion")},
                   {QStringLiteral("history")}, &tdistributionrecord::lastdistributed);
        k.identity = [](const tdistributionrecord&) -> QString { return QString(); };
        k.label = [](const tdistributionrecord&) -> QString { return QStringLiteral("distribution"); };
        return k;
    }();
    return kind;
}

QVector<CustomLocation> customLocations(const tprojectrecord& p)
{
    QVector<CustomLocation> out;
    for (const QString& entry : p.custom_location)
        out.append({entry});
    return out;
}

// Entries either side added, after those the file holds now; an entry this
// copy removed stays removed only when the file did not add it again.
QString mergeHistory(const QString& base, const QString& mine, const QString& theirs)
{
    QStringList merged = SplitCaretList(theirs);
    // Used as a tally of base entries not yet matched. Each match removes one occurrence, so
    // repeats count: base [a], mine [a, a] and theirs [a, b] give [a, b, a], where the second a is
    // an addition of this copy.
    QStringList known = SplitCaretList(base);
    for (const QString& entry : SplitCaretList(mine)) {
        const qsizetype at = known.indexOf(entry);
        if (at >= 0)
            known.removeAt(at);
        else
            merged.append(entry);
    }
    return JoinCaretList(merged);
}

// Compares position by position, so a changed order counts as a difference. The size check must
// come first, since the loop reads b at the indexes of a.
template <typename R>
bool sameList(const RecordKind<R>& kind, const QVector<R>& a, const QVector<R>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameRecord(kind, a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// Tells whether two copies differ in what is stored. The counts and the project's file name are
// left out, so they cannot make a copy look changed. A field stored later but missing from the
// field tables must be added here, or a change to it would go unnoticed.
bool sameStored(const tprojectrecord& a, const tprojectrecord& b)
{
    return sameRecord(projectKind(), a, b) && sameList(revisionKind(), a.revision, b.revision)
        && sameList(releaseKind(), a.release, b.release)
        && sameList(destinationKind(), a.distrib.destination, b.distrib.destination)
        && a.custom_location == b.custom_location && a.distrib.filename == b.distrib.filename
        && sameRecord(lastRunKind(), a.distrib, b.distrib) && a.distrib.history == b.distrib.history;
}

} // namespace

QString MergeConflict::describe() const
{
    // An empty field marks the whole-record conflicts made by Merger::keepChanged(), where one
    // side deleted and the other changed.
    if (field.isEmpty())
        return record
            + (mine == kDeleted ? QStringLiteral(": you deleted it, it was changed in the file")
                                : QStringLiteral(": you changed it, it was deleted in the file"));
    return record + QStringLiteral(", ") + field + QStringLiteral(": ") + quoted(mine) + QStringLiteral(" here, ")
        + quoted(theirs) + QStringLiteral(" in the file");
}

void TakeUnstoredFields(tprojectrecord& merged, const tprojectrecord& own)
{
    merged.filename = own.filename;
    merged.lastexportlocation = own.lastexportlocation;
    merged.modified = own.modified;
    merged.lastupdated = own.lastupdated;
}

ProjectMerge MergeProjects(const tprojectrecord& base, const tprojectrecord& mine, const tprojectrecord& theirs,
                           MergeKeep keep)
{
    ProjectMerge result;
    result.theirsChanged = !sameStored(base, theirs);
    Merger merger(keep, result.conflicts);

    // This yields a copy of theirs with the project's own fields merged. The lists, the
    // distribution and the unstored fields in it are still those of the file, so the steps below
    // must replace them.
    tprojectrecord merged = merger.record(projectKind(), &base, mine, theirs);
    TakeUnstoredFields(merged, mine);

    merged.revision = merger.list(revisionKind(), base.revision, mine.revision, theirs.revision);
    merged.release = merger.list(releaseKind(), base.release, mine.release, theirs.release);

    // The list still holds the entries of theirs, so without clearing it the merged ones would be
    // added after them.
    merged.custom_location.clear();
    for (const CustomLocation& c :
         merger.list(customLocationKind(), customLocations(base), customLocations(mine), customLocations(theirs)))
        merged.custom_location.append(c.entry);

    tdistributionrecord& d = merged.distrib;
    // Assigns the whole distribution record, lists included, so the history, file names and
    // destinations have to be set after it.
    d = merger.record(lastRunKind(), &base.distrib, mine.distrib, theirs.distrib);
    d.history = mergeHistory(base.distrib.history, mine.distrib.history, theirs.distrib.history);
    // The file names are one value, not records: if both sides changed the list differently, one
    // list wins entirely and the names are not combined. The template argument is spelled out
    // because it cannot be deduced from a lambda passed as a std::function.
    d.filename = merger.value<QVector<QString>>(
        QStringLiteral("distribution"), QStringLiteral("fname"), base.distrib.filename, mine.distrib.filename,
        theirs.distrib.filename,
        [](const QVector<QString>& files) { return QStringList(files).join(QStringLiteral(", ")); });
    d.destination =
        merger.list(destinationKind(), base.distrib.destination, mine.distrib.destination, theirs.distrib.destination);

    // Who saved last: this copy, when it brings a change of its own.
    if (!sameStored(base, mine))
        merged.modifier = mine.modifier;

    // Set last, because the counts copied from theirs no longer fit once the lists are merged.
    merged.revisions = int(merged.revision.size());
    merged.releases = int(merged.release.size());
    merged.custom_locations = int(merged.custom_location.size());
    d.filenames = int(d.filename.size());
    d.destinations = int(d.destination.size());
    result.merged = std::move(merged);
    return result;
}

// With 10 conflicts and a limit of 8 this gives eight lines and "and 2 more"; with exactly 8 there
// is no closing line, and with none the text is empty.
QString DescribeConflicts(const QVector<MergeConflict>& conflicts, int limit)
{
    QStringList lines;
    for (qsizetype i = 0; i < conflicts.size() && i < limit; ++i)
        lines << conflicts.at(i).describe();
    if (conflicts.size() > limit)
        lines << QStringLiteral("and %1 more").arg(conflicts.size() - limit);
    return lines.join(u'\n');
}
