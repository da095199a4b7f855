#pragma once

// The program's INI files ("settings.ini", project files, destination files)
// keep the rules of the classic profile functions, which files written by
// other copies of the program rely on:
// - section and key names compare without regard to case;
// - writing an existing key replaces its value in place, a new key lands at
//   the end of its section, a new section at the end of the file;
// - sections and keys nobody writes any more stay in the file untouched;
// - a value read back is cut to 2047 characters, and loses the double
//   quotes that enclose it;
// - integers may be hexadecimal with "0x"; Booleans are "1"/"0" (any
//   non-zero integer reads true); dates and doubles use the locale formats.
// Unlike the profile functions, a whole file is parsed once and saved once,
// so files of 100,000+ lines load and save in linear time, and saving
// replaces the file in one step (see platform/safefile.h).

#include <QHash>
#include <QString>

#include <QStringList>
#include <QVector>
#include <functional>

// A line points into the loaded text until it is changed; then it owns
// its text. Loading 100,000+ lines therefore costs no allocation per line.
struct IniLine
{
    qsizetype begin = 0;
    qsizetype length = 0;
    QString own;
    bool owned = false;
    qsizetype keyBegin = 0;   // within the line
    qsizetype keyLength = 0;  // 0: the line holds no key
    qsizetype valueStart = 0; // within the line, just after "="
    quint32 keyHash = 0;      // case-insensitive, for a quick first test
};
Q_DECLARE_TYPEINFO(IniLine, Q_RELOCATABLE_TYPE);

class IniFile
{
public:
    static constexpr int MaxValueLength = 2047;
    // Larger files are refused: every line costs memory, and no file the
    // program writes comes near this.
    static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;

    IniFile() = default;
    // Loads the file when it exists; a missing file gives an empty document.
    explicit IniFile(const QString& fileName);

    // False when the file exists but cannot be read (not a regular file,
    // larger than MaxFileSize, a read error); the document is then empty
    // and errorString() says why.
    bool load(const QString& fileName);
    void parse(const QByteArray& data);
    QByteArray serialize() const;
    // Writes the whole document to fileName() in one step.
    bool save();
    // save(), with `beforeReplace` run right before the file is replaced (see WriteFileAtomically).
    bool save(const std::function<bool(QString* why)>& beforeReplace);
    // Like save(), but leaves the file alone when it already holds exactly
    // what would be written (as loaded from fileName()).
    bool saveIfChanged();
    bool saveAs(const QString& fileName);
    QString fileName() const { return m_fileName; }
    // The bytes last loaded from or written to the file; empty when none.
    const QByteArray& fileBytes() const { return m_loaded; }
    // Saves readable by the owner alone: the file holds a password.
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    // "Unable to write to <file>: <reason>" after a failed save, "Cannot
    // read <file>: <reason>" after a failed load.
    QString errorString() const { return m_error; }

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;
    int sectionCount() const;
    int keyCount(const QString& section) const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    double readDateTime(const QString& section, const QString& key, double defaultValue) const;
    double readFloat(const QString& section, const QString& key, double defaultValue) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeDateTime(const QString& section, const QString& key, double value);
    void writeFloat(const QString& section, const QString& key, double value);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    // Text that is a whole integer, decimal or "0x" hexadecimal, in 32 bits.
    static bool parseInteger(const QString& text, int& value);
    // A value's text as the typed reads take it; unreadable text gives the default.
    static int toInteger(const QString& text, int defaultValue);
    static double toDateTime(const QString& text, double defaultValue);
    static double toFloat(const QString& text, double defaultValue);

private:
    using Line = IniLine;
    struct Section
    {
        QString name;
        Line header; // "[name]" as written; unused for the lines before the first section
        bool hasHeader = false;
        QVector<Line> lines;
        int trailingBlankLines = 0;
        bool erased = false;
        mutable QHash<QString, int> keyIndex; // built only for long sections
        mutable qsizetype indexedLines = 0;
    };

    bool write(const QByteArray& data, const std::function<bool(QString* why)>& beforeReplace = {});
    QStringView textOf(const Line& line) const;
    QStringView keyOf(const Line& line) const;
    void setKeyInfo(Line& line) const;
    int sectionIndex(const QString& name) const;
    int findKey(const Section& section, const QString& key) const;
    void rebuildSectionIndex();

    QString m_fileName;
    QString m_error;
    bool m_ownerOnly = false;
    QString m_text;
    // The file's bytes as last loaded or written, and where; empty when none.
    QByteArray m_loaded;
    QString m_loadedFrom;
    QVector<Section> m_sections;
    QHash<QString, int> m_sectionIndex;
    // Readers ask for several keys of one section in a row.
    mutable QString m_lastSectionName;
    mutable int m_lastSection = -1;
};
