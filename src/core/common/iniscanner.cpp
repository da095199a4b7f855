/*
 * Steps through an INI file's bytes and decodes one line at a time, so a reader can take keys and
 * values without holding a document. The constructor settles the encoding, and next() then leaves
 * the current section name or key line in the scanner until the following call. add() moves that
 * line into a section's entries, so key() and value() have to be read before it. Lookups compare
 * the stored lines directly, or go through a hash built on demand once a section is long.
 */
#include "common/iniscanner.h"

#include "common/inifile.h"
#include "common/inisyntax.h"

IniScanner::IniScanner(const QByteArray& data)
    : m_data(data)
{
    using IniSyntax::Encoding;
    const Encoding encoding = IniSyntax::encodingOf(data);
    m_start = IniSyntax::markLength(encoding);
    if (encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE) {
        // Rare, and lines of UTF-16 cannot be found byte by byte.
        QStringDecoder decode(encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // The mark is cut off before decoding, so the converted copy starts at 0. From here on the
        // data is UTF-8, and lines can be found byte by byte.
        m_data = QString(decode(QByteArrayView(data).sliced(m_start))).toUtf8();
        m_start = 0;
    } else if (encoding == Encoding::Windows1252) {
        // Stateless, because each line is decoded by itself and nothing may carry over from the
        // one before. If this decoder is not available, next() falls back to Latin-1.
        m_windows = QStringDecoder("windows-1252", QStringDecoder::Flag::Stateless);
        m_utf8 = false;
    }
    m_pos = m_start;
}

IniScanner::Item IniScanner::next()
{
    const char* bytes = m_data.constData();
    const qsizetype length = m_data.size();
    while (m_pos < length) {
        qsizetype next = 0;
        const qsizetype end = IniSyntax::lineEnd(bytes, length, m_pos, next);
        const QByteArrayView raw(bytes + m_pos, end - m_pos);
        // Tested before m_pos moves on. After rewind() it holds again, so a second pass strips the
        // marks as the first did.
        const bool first = m_pos == m_start;
        m_pos = next;
        if (m_utf8)
            m_line = QString::fromUtf8(raw);
        else if (m_windows.isValid())
            m_line = m_windows.decode(raw);
        else
            m_line = QString::fromLatin1(raw);
        // Marks written more than once: IniFile passes over the extra ones too.
        if (first) {
            qsizetype marks = 0;
            while (marks < m_line.size() && m_line.at(marks) == QChar(0xFEFF))
                ++marks;
            // Must come before the line is split, since the key and value offsets count from the
            // start of the line as kept.
            m_line.remove(0, marks);
        }
        if (IniSyntax::isBlank(m_line))
            continue;
        const QStringView header = IniSyntax::sectionName(m_line);
        if (!header.isNull()) {
            m_section = header.toString().toCaseFolded();
            return Item::Section;
        }
        // A line without a key ("=x") is kept by IniFile but never found.
        if (IniSyntax::splitKey(m_line, m_keyBegin, m_keyLength, m_valueStart) && m_keyLength > 0)
            return Item::Key;
    }
    return Item::End;
}

QString IniScanner::value() const
{
    return IniSyntax::value(QStringView(m_line).mid(m_valueStart), IniFile::MaxValueLength);
}

void IniSectionValues::clear()
{
    m_entries.clear();
    m_index.clear();
}

void IniSectionValues::add(IniScanner& scanner)
{
    Entry entry;
    entry.keyBegin = scanner.keyBegin();
    entry.keyLength = scanner.keyLength();
    entry.valueStart = scanner.valueStart();
    // The hash is taken while the scanner still holds the line; takeLine() below moves it out. The
    // offsets stay right because the text itself does not change.
    entry.hash = IniSyntax::keyHash(scanner.key());
    entry.line = scanner.takeLine();
    m_entries.append(std::move(entry));
}

const IniSectionValues::Entry* IniSectionValues::find(const QString& key) const
{
    // Stored keys are trimmed, so the wanted one has to be trimmed too.
    const QStringView wanted = QStringView(key).trimmed();
    if (wanted.isEmpty())
        return nullptr;
    if (m_entries.size() <= kIndexThreshold) {
        const quint32 hash = IniSyntax::keyHash(wanted);
        for (const Entry& e : m_entries) {
            if (e.hash == hash
                && QStringView(e.line).mid(e.keyBegin, e.keyLength).compare(wanted, Qt::CaseInsensitive) == 0)
                return &e;
        }
        return nullptr;
    }
    // Built at the first lookup in a section of more than 64 keys, from the entries held then;
    // clear() empties it for the next section.
    if (m_index.isEmpty()) {
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries.at(i);
            const QString folded = QStringView(e.line).mid(e.keyBegin, e.keyLength).toString().toCaseFolded();
            // With "Name" at 3 and "NAME" at 70 the index keeps 3, the same entry the scan above
            // would find.
            if (!m_index.contains(folded))
                m_index.insert(folded, int(i));
        }
    }
    const int at = m_index.value(wanted.toString().toCaseFolded(), -1);
    return at < 0 ? nullptr : &m_entries.at(at);
}

QString IniSectionValues::readString(const QString& key, const QString& defaultValue) const
{
    const Entry* e = find(key);
    return e ? IniSyntax::value(QStringView(e->line).mid(e->valueStart), IniFile::MaxValueLength) : defaultValue;
}

int IniSectionValues::readInteger(const QString& key, int defaultValue) const
{
    return IniFile::toInteger(readString(key), defaultValue);
}

bool IniSectionValues::readBool(const QString& key, bool defaultValue) const
{
    // The default travels as 1 or 0; a stored "2" or "-1" reads as true.
    return IniFile::toInteger(readString(key), defaultValue ? 1 : 0) != 0;
}

double IniSectionValues::readDateTime(const QString& key, double defaultValue) const
{
    return IniFile::toDateTime(readString(key), defaultValue);
}

double IniSectionValues::readFloat(const QString& key, double defaultValue) const
{
    return IniFile::toFloat(readString(key), defaultValue);
}
