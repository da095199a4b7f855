/*
 * Reads an INI file into sections of lines, looks up and changes values by section and key, and
 * writes the text back with untouched lines as they were read. parse records lines as offsets into
 * m_text, so that string must stay as it is until the next parse; a changed or added line carries
 * its own text instead. Lookups go through sectionIndex and findKey, whose caches the writing and
 * erasing methods must keep in step. Changes stay in memory until a save method hands the
 * serialized bytes to write.
 */
#include "inifile.h"

#include "common/boundedread.h"
#include "common/inisyntax.h"
#include "common/localeformat.h"
#include "platform/safefile.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>

namespace {

// Sections longer than this get a hash of their keys; shorter ones are
// scanned, which is faster than hashing for the usual handful of keys.
constexpr qsizetype kIndexThreshold = 64;

// Section names are compared in this form, so " Main " and "main" are the same section. The index
// and the lookups must both use it.
QString folded(const QString& name)
{
    return name.trimmed().toCaseFolded();
}

// A value must stay on its line: a line break in it would end the value
// early and could smuggle in keys of its own.
QString oneLine(const QString& value)
{
    if (!value.contains(u'\r') && !value.contains(u'\n'))
        return value;
    // A CR LF pair becomes two blanks, because each of the two characters is replaced separately.
    QString copy = value;
    copy.replace(u'\r', u' ');
    copy.replace(u'\n', u' ');
    return copy;
}

QString decodedText(const QByteArray& data)
{
    using IniSyntax::Encoding;
    const Encoding encoding = IniSyntax::encodingOf(data);
    // The mark is cut off before decoding, or it would become the first character of the first
    // line.
    const QByteArrayView bytes = QByteArrayView(data).sliced(IniSyntax::markLength(encoding));
    switch (encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Marked: return QString::fromUtf8(bytes);
    case Encoding::Utf16LE: return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes);
    case Encoding::Utf16BE: return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes);
    case Encoding::Windows1252: break;
    }
    // Qt may lack a converter for this code page. Latin-1 then takes its place, which differs from
    // it only in the bytes 0x80 to 0x9F.
    QStringDecoder windows("windows-1252");
    if (!windows.isValid())
        return QString::fromLatin1(bytes);
    return windows.decode(bytes);
}

// A value read back loses its outer blanks and one pair of enclosing
// double quotes; quoted, such a value reads back exactly as written.
QString storable(const QString& value)
{
    if (value.isEmpty())
        return value;
    const bool outerBlank = value.front().isSpace() || value.back().isSpace();
    // The size check keeps a lone quote character from counting as a pair. A value "x" that
    // includes its quotes is stored as ""x"", so that losing one pair gives it back.
    const bool enclosed = value.size() >= 2 && value.front() == u'"' && value.back() == u'"';
    return outerBlank || enclosed ? u'"' + value + u'"' : value;
}

} // namespace

// A constructor has no result to return, so a failed read shows only in m_error and in the object
// being empty.
IniFile::IniFile(const QString& fileName)
{
    load(fileName);
}

bool IniFile::load(const QString& fileName)
{
    m_fileName = fileName;
    m_error.clear();
    m_loaded.clear();
    m_loadedFrom.clear();
    // Parsing empty data first drops the old content and sets up the section for headerless lines,
    // so the object is usable and empty when the read below fails or finds no file.
    parse(QByteArray());
    BoundedRead read = readBounded(fileName, MaxFileSize);
    // A missing file counts as an empty one. m_loadedFrom stays empty, which makes saveIfChanged
    // write the file even if nothing was added.
    if (read.failure == BoundedRead::Failure::Missing)
        return true;
    if (!read.ok()) {
        m_error = QStringLiteral("Cannot read ") + fileName + QStringLiteral(": ") + read.reason;
        return false;
    }
    parse(read.data);
    // The raw bytes are kept for the comparison in saveIfChanged. They can be moved away here
    // because the parsed lines refer to m_text, not to them.
    m_loaded = std::move(read.data);
    m_loadedFrom = fileName;
    return true;
}

void IniFile::parse(const QByteArray& data)
{
    m_sections.clear();
    m_sectionIndex.clear();
    m_lastSectionName.clear();
    // The remembered lookup holds an index into the list just cleared, so it has to go as well.
    m_lastSection = -1;

    m_text = decodedText(data);
    // A mark written more than once has no meaning after the first; kept, it
    // would stick to the first line and be saved as a mark a read takes away.
    qsizetype marks = 0;
    while (marks < m_text.size() && m_text.at(marks) == QChar(0xFEFF))
        ++marks;
    m_text.remove(0, marks);

    m_sections.append(Section()); // lines before the first section header
    int pendingBlank = 0;
    // A section's lines are gathered here and then stored at their exact
    // size: growing each section's list line by line costs several
    // allocations per section, and a project has one section per revision.
    QVector<Line> gathered;
    // Stores into the last section, so it must run before the next section is appended, and once
    // more after the loop for the final one.
    const auto storeGathered = [&]() {
        Section& section = m_sections.last();
        section.lines.reserve(gathered.size());
        for (Line& line : gathered)
            section.lines.append(std::move(line));
        gathered.clear();
    };
    const QStringView text(m_text);
    const qsizetype length = text.size();
    qsizetype pos = 0;
    const char16_t* chars = text.utf16();
    while (pos < length) {
        qsizetype next = 0;
        const qsizetype end = IniSyntax::lineEnd(chars, length, pos, next);
        Line line;
        line.begin = pos;
        line.length = end - pos;
        const QStringView content = text.mid(pos, end - pos);
        pos = next;

        // Blank lines are only counted until the next line shows where they belong: before a
        // header they trail the section, before other text they become lines inside it. With x=1,
        // a blank line and then [B], a key added later lands right below x=1 and the blank line
        // still stands before [B].
        if (IniSyntax::isBlank(content)) {
            ++pendingBlank;
            continue;
        }
        const QStringView header = IniSyntax::sectionName(content);
        // A null view, not merely an empty one, marks a line that is no header.
        if (!header.isNull()) {
            storeGathered();
            m_sections.last().trailingBlankLines = pendingBlank;
            pendingBlank = 0;
            Section section;
            section.name = header.toString();
            section.header = line;
            section.hasHeader = true;
            m_sections.append(std::move(section));
            continue;
        }
        for (; pendingBlank > 0; --pendingBlank)
            gathered.append(Line());
        setKeyInfo(line);
        gathered.append(std::move(line));
    }
    storeGathered();
    m_sections.last().trailingBlankLines = pendingBlank;
    rebuildSectionIndex();
}

// The view points into m_text or into the line's own string, so it must not be used after either
// has changed.
QStringView IniFile::textOf(const Line& line) const
{
    return line.owned ? QStringView(line.own) : QStringView(m_text).mid(line.begin, line.length);
}

QStringView IniFile::keyOf(const Line& line) const
{
    return textOf(line).mid(line.keyBegin, line.keyLength);
}

void IniFile::setKeyInfo(Line& line) const
{
    const QStringView content = textOf(line);
    // A key length of 0 marks a line without a key, such as one splitKey rejects. Lookups,
    // listings and counts skip it, while serialize still writes it.
    line.keyLength = 0;
    qsizetype keyBegin = 0;
    qsizetype keyLength = 0;
    qsizetype valueStart = 0;
    if (!IniSyntax::splitKey(content, keyBegin, keyLength, valueStart))
        return;
    line.keyBegin = keyBegin;
    line.keyLength = keyLength;
    line.valueStart = valueStart;
    line.keyHash = IniSyntax::keyHash(content.mid(keyBegin, keyLength));
}

void IniFile::rebuildSectionIndex()
{
    m_sectionIndex.clear();
    m_lastSectionName.clear();
    m_lastSection = -1;
    // Starts at 1 because section 0 holds the lines before the first header, which have no section
    // name to be found by.
    for (int i = 1; i < m_sections.size(); ++i) {
        if (m_sections.at(i).erased)
            continue;
        const QString key = folded(m_sections.at(i).name);
        // When a name occurs twice, the first section wins; keys in the later one are kept on
        // saving but not found by a lookup.
        if (!m_sectionIndex.contains(key))
            m_sectionIndex.insert(key, i);
    }
}

// Ends each line with CR LF whatever it had when read, including a last line that had no line
// break at all.
QByteArray IniFile::serialize() const
{
    QString text;
    text.reserve(m_text.size() + 1024);
    for (const Section& section : m_sections) {
        if (section.erased)
            continue;
        if (section.hasHeader) {
            text += textOf(section.header);
            text += QLatin1String("\r\n");
        }
        for (const Line& line : section.lines) {
            text += textOf(line);
            text += QLatin1String("\r\n");
        }
        for (int i = 0; i < section.trailingBlankLines; ++i)
            text += QLatin1String("\r\n");
    }
    QStringEncoder encoder(QStringEncoder::System);
    return encoder.encode(text);
}

bool IniFile::save()
{
    return write(serialize());
}

// Hands beforeReplace on to WriteFileAtomically; the plain save does the same work without a
// caller's check.
bool IniFile::save(const std::function<bool(QString* why)>& beforeReplace)
{
    return write(serialize(), beforeReplace);
}

bool IniFile::write(const QByteArray& data, const std::function<bool(QString* why)>& beforeReplace)
{
    m_error.clear();
    if (!WriteFileAtomically(m_fileName, data, &m_error, m_ownerOnly, beforeReplace))
        return false;
    // Updated only after a successful write, so after a failure saveIfChanged still compares with
    // the content last read or written.
    m_loaded = data;
    m_loadedFrom = m_fileName;
    return true;
}

// Compares the serialized bytes with those last read or written, not with what is on the disk now.
// A file that was loaded with other line ends therefore gets rewritten even when no value changed.
// The write is also done when the name has changed since or the file is gone.
bool IniFile::saveIfChanged()
{
    const QByteArray data = serialize();
    if (!m_loadedFrom.isEmpty() && m_loadedFrom == m_fileName && data == m_loaded && QFileInfo(m_fileName).isFile()) {
        m_error.clear();
        return true;
    }
    return write(data);
}

bool IniFile::saveAs(const QString& fileName)
{
    // Set before saving because write takes its target from here; later saves go to the new file
    // too.
    m_fileName = fileName;
    return save();
}

// Remembers the last name asked for, since callers tend to read many keys of one section in a row.
// A miss is remembered too, as -1, so whatever adds or removes a section must refresh this memory.
// As it is written even by const methods, two threads must not read one object at the same time
// without a lock.
int IniFile::sectionIndex(const QString& name) const
{
    if (m_lastSection >= 0 && name == m_lastSectionName)
        return m_lastSection;
    const int index = m_sectionIndex.value(folded(name), -1);
    m_lastSectionName = name;
    m_lastSection = index;
    return index;
}

// Returns the row of the first line with this key, or -1 when there is none or the key is blank.
// Both ways of searching must agree on the first of several equal keys.
int IniFile::findKey(const Section& section, const QString& key) const
{
    const QStringView wanted = QStringView(key).trimmed();
    if (wanted.isEmpty())
        return -1;
    const qsizetype count = section.lines.size();
    if (count <= kIndexThreshold) {
        const quint32 hash = IniSyntax::keyHash(wanted);
        for (qsizetype i = 0; i < count; ++i) {
            const Line& line = section.lines.at(i);
            // The hash only rules lines out cheaply; different keys can share one, so the
            // comparison decides.
            if (line.keyLength > 0 && line.keyHash == hash && keyOf(line).compare(wanted, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    // Lines are only ever appended, so the index just catches up.
    for (qsizetype i = section.indexedLines; i < count; ++i) {
        // With 70 lines indexed and two added since, only rows 70 and 71 are visited. A key
        // already in the index keeps its earlier row.
        const Line& line = section.lines.at(i);
        if (line.keyLength > 0) {
            const QString k = keyOf(line).toString().toCaseFolded();
            if (!section.keyIndex.contains(k))
                section.keyIndex.insert(k, int(i));
        }
    }
    section.indexedLines = count;
    return section.keyIndex.value(wanted.toString().toCaseFolded(), -1);
}

bool IniFile::sectionExists(const QString& section) const
{
    return sectionIndex(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    const int index = sectionIndex(section);
    return index >= 0 && findKey(m_sections.at(index), key) >= 0;
}

// Names are listed in file order and repeated ones appear again, unlike in sectionCount: [A], [a]
// and [B] give three names here but a count of two.
QStringList IniFile::sections() const
{
    QStringList names;
    for (int i = 1; i < m_sections.size(); ++i) {
        if (!m_sections.at(i).erased)
            names << m_sections.at(i).name;
    }
    return names;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    const int index = sectionIndex(section);
    if (index >= 0) {
        for (const Line& line : m_sections.at(index).lines) {
            if (line.keyLength > 0)
                names << keyOf(line).toString();
        }
    }
    return names;
}

int IniFile::sectionCount() const
{
    return int(m_sectionIndex.size());
}

// Counts lines that hold a key, so a key written twice counts twice, as it does in keys.
int IniFile::keyCount(const QString& section) const
{
    int count = 0;
    const int index = sectionIndex(section);
    if (index >= 0) {
        for (const Line& line : m_sections.at(index).lines)
            count += line.keyLength > 0 ? 1 : 0;
    }
    return count;
}

// The default is for a missing section or key only; a key that is there with nothing behind it
// gives its own value.
QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int sIndex = sectionIndex(section);
    if (sIndex < 0)
        return defaultValue;
    const Section& s = m_sections.at(sIndex);
    const int index = findKey(s, key);
    if (index < 0)
        return defaultValue;
    const Line& line = s.lines.at(index);
    return IniSyntax::value(textOf(line).mid(line.valueStart), MaxValueLength);
}

// Accepts an optional sign followed by decimal digits or 0x and up to eight hex digits. On failure
// value is left as it was, and the caller chooses the default.
bool IniFile::parseInteger(const QString& text, int& value)
{
    QStringView t = QStringView(text).trimmed();
    if (t.isEmpty())
        return false;
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1);
    }
    bool ok = false;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Hexadecimal covers the full 32 bits, so 0xFFFFFFFF reads as -1.
        const QStringView digits = t.mid(2);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        const uint parsed = digits.toUInt(&ok, 16);
        if (!ok)
            return false;
        const int bits = int(parsed);
        value = negative ? -bits : bits;
        return true;
    }
    if (t.isEmpty())
        return false;
    // Decimal digits only; past leading zeros, more than ten cannot fit 32 bits.
    while (t.size() > 1 && t.front() == u'0')
        t = t.mid(1);
    // Ten digits at most also keep the sum below far inside 64 bits, so it cannot overflow before
    // the range check. 2147483648 gets through here and is refused there, while -2147483648 is
    // accepted.
    if (t.size() > 10)
        return false;
    qlonglong parsed = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
        parsed = parsed * 10 + (c.unicode() - u'0');
    }
    const qlonglong signedValue = negative ? -parsed : parsed;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return false;
    value = int(signedValue);
    return true;
}

int IniFile::toInteger(const QString& text, int defaultValue)
{
    int value = 0;
    return parseInteger(text, value) ? value : defaultValue;
}

double IniFile::toDateTime(const QString& text, double defaultValue)
{
    double value = 0;
    return LocaleFormat::TryStrToDateTime(text, value) ? value : defaultValue;
}

double IniFile::toFloat(const QString& text, double defaultValue)
{
    double value = 0;
    return LocaleFormat::TryStrToFloat(text, value) ? value : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const
{
    return toInteger(readString(section, key), defaultValue);
}

// Any integer other than 0 is true, so 2 reads as true; a word such as "yes" is no integer and
// gives the default.
bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const
{
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readDateTime(const QString& section, const QString& key, double defaultValue) const
{
    return toDateTime(readString(section, key), defaultValue);
}

double IniFile::readFloat(const QString& section, const QString& key, double defaultValue) const
{
    return toFloat(readString(section, key), defaultValue);
}

// Changes the first line with this key, or appends one, creating the section at the end when it is
// missing. A blank section or key name is ignored without notice.
void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString name = oneLine(section.trimmed());
    const QString keyName = oneLine(key.trimmed());
    if (name.isEmpty() || keyName.isEmpty())
        return;
    int sIndex = sectionIndex(name);
    if (sIndex < 0) {
        // Row 0 must be the headerless section, or the new one would take its place and be passed
        // over by the loops that start at 1.
        if (m_sections.isEmpty())
            m_sections.append(Section());
        Section fresh;
        fresh.name = name;
        fresh.header.own = u'[' + name + u']';
        fresh.header.owned = true;
        fresh.hasHeader = true;
        m_sections.append(std::move(fresh));
        sIndex = int(m_sections.size() - 1);
        m_sectionIndex.insert(folded(name), sIndex);
        // The lookup above has just remembered this name as missing; without the update the next
        // call would add the section a second time.
        m_lastSectionName = name;
        m_lastSection = sIndex;
    }
    Section& s = m_sections[sIndex];
    // A value ending in a line feed ends in a blank after oneLine and is therefore stored in
    // quotes.
    const QString text = storable(oneLine(value));
    const int index = findKey(s, keyName);
    if (index >= 0) {
        Line& line = s.lines[index];
        // Most keys of a saved project keep their value: the line stays as read.
        if (textOf(line).mid(line.valueStart) == text)
            return;
        // Everything up to the value is kept, so the key's spelling and position stay valid and
        // setKeyInfo need not run again.
        line.own = textOf(line).left(line.valueStart) + text;
        line.owned = true;
        return;
    }
    Line line;
    line.own = keyName + u'=' + text;
    // Must be set before setKeyInfo, which reads the line through textOf and would otherwise look
    // into m_text.
    line.owned = true;
    setKeyInfo(line);
    s.lines.append(std::move(line));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// The text must stay in a form that toDateTime can parse, so a change of format has to be made on
// both sides. The same holds for writeFloat and toFloat.
void IniFile::writeDateTime(const QString& section, const QString& key, double value)
{
    writeString(section, key, LocaleFormat::DateTimeToStr(value));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value)
{
    writeString(section, key, LocaleFormat::FloatToStr(value));
}

// Marks all sections of this name, since a later one would otherwise come to light once the first
// is gone.
void IniFile::eraseSection(const QString& section)
{
    const QString wanted = folded(section);
    bool changed = false;
    for (int i = 1; i < m_sections.size(); ++i) {
        Section& s = m_sections[i];
        if (!s.erased && folded(s.name) == wanted) {
            // The section stays in the list, so the indexes of the others do not shift; serialize
            // and sections pass over it. Writing to the name again starts a new section at the
            // end.
            s.erased = true;
            changed = true;
        }
    }
    if (changed)
        rebuildSectionIndex();
}

// Removes the first line with this key. If the key occurs again further down, that line is the one
// found from then on.
void IniFile::deleteKey(const QString& section, const QString& key)
{
    const int sIndex = sectionIndex(section);
    if (sIndex < 0)
        return;
    Section& s = m_sections[sIndex];
    const int index = findKey(s, key);
    if (index < 0)
        return;
    s.lines.removeAt(index);
    // Removing a line moves the rows behind it up by one, so the stored row numbers are wrong.
    // Setting the count to 0 makes findKey index the section afresh.
    s.keyIndex.clear();
    s.indexedLines = 0;
}
