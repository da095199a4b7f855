#pragma once

// One pass over an INI file's bytes, line by line in file order, by the
// rules IniFile reads with (inisyntax.h), without building the document.
// For readers of large files: a project of a million revisions is read
// into its records without holding the file a second time as a document
// several times its size.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QVector>

class IniSectionValues;

class IniScanner
{
public:
    enum class Item { End, Section, Key };

    // `data` is shared, not copied.
    explicit IniScanner(const QByteArray& data);

    // The next section header or key line; blank lines and lines without
    // "=" are passed over, as IniFile passes over them.
    Item next();
    // Back to the first line.
    void rewind() { m_pos = m_start; }
    // A whole pass from the first line: the keys of each section go into
    // the values `into(section())` gives for it (nullptr: passed over).
    template <typename Into>
    void collect(Into into);

    // After Section: the section's name as IniFile compares it (trimmed and
    // case-folded).
    const QString& section() const { return m_section; }
    // After Key: the key (trimmed) and its value by IniFile::readString's rules.
    QStringView key() const { return QStringView(m_line).mid(m_keyBegin, m_keyLength); }
    QString value() const;
    // After Key: the decoded line, for a reader that keeps it.
    QString takeLine() { return std::move(m_line); }
    qsizetype keyBegin() const { return m_keyBegin; }
    qsizetype keyLength() const { return m_keyLength; }
    qsizetype valueStart() const { return m_valueStart; }

private:
    QByteArray m_data; // UTF-8 or the Windows code page (UTF-16 files are converted)
    bool m_utf8 = true;
    QStringDecoder m_windows;
    qsizetype m_start = 0;
    qsizetype m_pos = 0;
    QString m_line;
    QString m_section;
    qsizetype m_keyBegin = 0;
    qsizetype m_keyLength = 0;
    qsizetype m_valueStart = 0;
};

// The keys of one section as the scanner met them, looked up as IniFile
// looks them up: without regard to case, the first of equal keys counting.
class IniSectionValues
{
public:
    void clear();
    // The scanner's current key line.
    void add(IniScanner& scanner);
    int keyCount() const { return int(m_entries.size()); }

    QString readString(const QString& key, const QString& defaultValue = QString()) const;
    int readInteger(const QString& key, int defaultValue) const;
    bool readBool(const QString& key, bool defaultValue) const;
    double readDateTime(const QString& key, double defaultValue) const;
    double readFloat(const QString& key, double defaultValue) const;

private:
    // Short sections are scanned, which beats hashing for a handful of keys.
    static constexpr qsizetype kIndexThreshold = 64;
    struct Entry
    {
        QString line;
        qsizetype keyBegin = 0;
        qsizetype keyLength = 0;
        qsizetype valueStart = 0;
        quint32 hash = 0;
    };
    const Entry* find(const QString& key) const;

    QVector<Entry> m_entries;
    mutable QHash<QString, int> m_index;
};

template <typename Into>
void IniScanner::collect(Into into)
{
    rewind();
    IniSectionValues* target = nullptr;
    for (Item item = next(); item != Item::End; item = next()) {
        if (item == Item::Section)
            target = into(section());
        else if (target)
            target->add(*this);
    }
}
