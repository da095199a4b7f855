#include "settings.h"

#include "common/clock.h"
#include "common/inifile.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <type_traits>
#include <variant>

const QRect MainWindowLayout::DesignedGeometry(100, 80, 980, 680);
const QVector<int> MainWindowLayout::DesignedRevisionColumns{125, 90, 125, 370, 220};
const QVector<int> MainWindowLayout::DesignedReleaseColumns{125, 90, 90, 125, 350, 220};

namespace {

using Record = tsettingsdata;
using Layout = MainWindowLayout;

// A text default that names a file in the data folder.
struct InDataFolder
{
    const char* name;
};

// The count key of a numbered list ("backuplocations" for "backuplocation0"...).
struct CountOf
{
    QVector<QString> Record::*list;
};

// One stored value. The field's type gives the encoding: a Boolean is "1"
// or "0"; a rectangle is the keys "left", "top", "width", "height"; a
// numbered list is the key followed by the index, from 0.
struct SettingRow
{
    enum class Kind { Flag, Number, Text, Place, Numbers, Texts, Count };
    using Field = std::variant<bool Record::*, bool Layout::*, int Layout::*, QString Record::*, QRect Layout::*,
                               QVector<int> Layout::*, QVector<QString> Record::*>;

    template <typename Owner>
    SettingRow(const char* section, const char* key, bool Owner::*field, bool byDefault)
        : section(section)
        , key(key)
        , kind(Kind::Flag)
        , field(field)
        , flag(byDefault)
    {
    }
    // A number outside [min, max] reads as the default.
    SettingRow(const char* section, const char* key, int Layout::*field, int byDefault, int min, int max)
        : section(section)
        , key(key)
        , kind(Kind::Number)
        , field(field)
        , number(byDefault)
        , min(min)
        , max(max)
    {
    }
    SettingRow(const char* section, const char* key, QString Record::*field, const char* byDefault = "")
        : section(section)
        , key(key)
        , kind(Kind::Text)
        , field(field)
        , text(QString::fromUtf8(byDefault))
    {
    }
    SettingRow(const char* section, const char* key, QString Record::*field, InDataFolder byDefault)
        : section(section)
        , key(key)
        , kind(Kind::Text)
        , field(field)
        , text(QString::fromUtf8(byDefault.name))
        , inDataFolder(true)
    {
    }
    SettingRow(const char* section, QRect Layout::*field, const QRect& byDefault)
        : section(section)
        , kind(Kind::Place)
        , field(field)
        , place(byDefault)
    {
    }
    // As many entries as the default has.
    SettingRow(const char* section, const char* key, QVector<int> Layout::*field, const QVector<int>& byDefault)
        : section(section)
        , key(key)
        , kind(Kind::Numbers)
        , field(field)
        , numbers(byDefault)
    {
    }
    // As many entries as the count row before it read; none by default.
    SettingRow(const char* section, const char* key, QVector<QString> Record::*field)
        : section(section)
        , key(key)
        , kind(Kind::Texts)
        , field(field)
    {
    }
    SettingRow(const char* section, const char* key, CountOf count)
        : section(section)
        , key(key)
        , kind(Kind::Count)
        , field(count.list)
    {
    }

    QString section;
    QString key;
    Kind kind;
    Field field;
    bool flag = false;
    int number = 0;
    int min = std::numeric_limits<int>::min();
    int max = std::numeric_limits<int>::max();
    QString text;
    bool inDataFolder = false;
    QRect place;
    QVector<int> numbers;
};

// Every key of the record and the main window's layout, in the order
// SaveSettings writes them; a key new to a file lands at the end of its
// section in this order, so new rows go last.
// clang-format off
const QVector<SettingRow>& settingsTable()
{
    static const QVector<SettingRow> table{
        {"form",   &Layout::geometry, Layout::DesignedGeometry},
        {"common", "activepage", &Layout::activepage, 0, 0, 3},
        {"list",   "sec", &Layout::revisionColumns, Layout::DesignedRevisionColumns},
        {"list2",  "sec", &Layout::releaseColumns, Layout::DesignedReleaseColumns},
        {"common", "projectpath", &Record::projectpath},
        {"common", "logfile", &Record::logfile, InDataFolder{"log.txt"}},
        {"common", "enablelogfile", &Record::enablelogfile, false},
        {"common", "maximizeonstartup", &Record::maximizeonstartup, false},
        {"common", "openlastproject", &Record::openlastproject, true},
        {"common", "lastproject", &Record::lastproject},
        {"common", "nobackup", &Record::nosourcebackup, false},
        {"common", "firsttime", &Record::firstafterinstall, true},
        // 1 = monitoring off.
        {"common", "monitoring", &Record::disablemonitoring, true},
        {"common", "exportautomatically", &Record::exportautomatically, false},
        {"common", "disablebakfiles", &Record::disablecreatingbaks, false},
        // Written whatever "rememberuser" says; reading drops it if asked to.
        {"common", "lastuser", &Record::user},
        {"common", "rememberuser", &Record::rememberusername, true},
        {"common", "saveprojectonrevision", &Record::saveprojectonrevision, true},
        {"common", "customizelocation", &Record::allowcustomizelocation, true},
        {"common", "clearonextract", &Record::clearonextract, true},
        {"files",  "recent0", &Record::recent0},
        {"files",  "recent1", &Record::recent1},
        {"files",  "recent2", &Record::recent2},
        {"files",  "recent3", &Record::recent3},
        {"common", "backuplocations", CountOf{&Record::backuplocation}},
        {"common", "exportchanges", &Record::exportchanges, false},
        // Entries beyond the count stay in the file and are ignored.
        {"common", "backuplocation", &Record::backuplocation},
        {"common", "font1size8", &Layout::font1size8, false},
        {"common", "font1size10", &Layout::font1size10, true},
        {"common", "font1size12", &Layout::font1size12, false},
        {"common", "font2size8", &Layout::font2size8, true},
        {"common", "font2size10", &Layout::font2size10, false},
        {"common", "font2size12", &Layout::font2size12, false},
        // Empty: xdg-email hands e-mails to the mail program.
        {"common", "mailcommand", &Record::mailcommand},
        // Empty: English.
        {"common", "language", &Record::language},
    };
    return table;
}
// clang-format on

// The record and the layout as one target for the table's fields.
template <typename R, typename L>
struct Target
{
    R& record;
    L& layout;

    template <typename T>
    auto& operator[](T Record::*field) const
    {
        return record.*field;
    }
    template <typename T>
    auto& operator[](T Layout::*field) const
    {
        return layout.*field;
    }
};

QString numberedKey(const SettingRow& row, qsizetype i)
{
    return row.key + QString::number(i);
}

const QString kLeft = QStringLiteral("left");
const QString kTop = QStringLiteral("top");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");

struct Reader
{
    const IniFile& ini;
    const SettingRow& row;
    const QString& dataFolder;

    void operator()(bool& value) const { value = ini.readBool(row.section, row.key, row.flag); }
    void operator()(int& value) const
    {
        const int read = ini.readInteger(row.section, row.key, row.number);
        value = read < row.min || read > row.max ? row.number : read;
    }
    void operator()(QString& value) const
    {
        // Without a data folder there is no file to default to.
        QString byDefault = row.text;
        if (row.inDataFolder)
            byDefault = dataFolder.isEmpty() ? QString() : dataFolder + row.text;
        value = ini.readString(row.section, row.key, byDefault);
    }
    void operator()(QRect& value) const
    {
        value = QRect(ini.readInteger(row.section, kLeft, row.place.left()),
                      ini.readInteger(row.section, kTop, row.place.top()),
                      ini.readInteger(row.section, kWidth, row.place.width()),
                      ini.readInteger(row.section, kHeight, row.place.height()));
    }
    void operator()(QVector<int>& values) const
    {
        values = row.numbers;
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = ini.readInteger(row.section, numberedKey(row, i), values.at(i));
    }
    void operator()(QVector<QString>& values) const
    {
        if (row.kind == SettingRow::Kind::Count) {
            // The count cannot exceed the keys present: a damaged file must
            // not make us allocate for billions of entries.
            values.resize(qBound(0, ini.readInteger(row.section, row.key, 0), ini.keyCount(row.section)));
            return;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = ini.readString(row.section, numberedKey(row, i));
    }
};

struct Writer
{
    IniFile& ini;
    const SettingRow& row;

    void operator()(bool value) const { ini.writeBool(row.section, row.key, value); }
    void operator()(int value) const { ini.writeInteger(row.section, row.key, value); }
    void operator()(const QString& value) const { ini.writeString(row.section, row.key, value); }
    void operator()(const QRect& value) const
    {
        ini.writeInteger(row.section, kLeft, value.left());
        ini.writeInteger(row.section, kTop, value.top());
        ini.writeInteger(row.section, kWidth, value.width());
        ini.writeInteger(row.section, kHeight, value.height());
    }
    void operator()(const QVector<int>& values) const
    {
        for (qsizetype i = 0; i < values.size(); ++i)
            ini.writeInteger(row.section, numberedKey(row, i), values.at(i));
    }
    void operator()(const QVector<QString>& values) const
    {
        if (row.kind == SettingRow::Kind::Count) {
            ini.writeInteger(row.section, row.key, int(values.size()));
            return;
        }
        for (qsizetype i = 0; i < values.size(); ++i)
            ini.writeString(row.section, numberedKey(row, i), values.at(i));
    }
};

// Gives the fields of one owner (the record or the layout) their defaults.
template <typename Owner>
void applyDefaults(Owner& owner)
{
    static const IniFile empty;
    static const QString noFolder;
    for (const SettingRow& row : settingsTable()) {
        std::visit(
            [&](auto field) {
                if constexpr (std::is_invocable_v<decltype(field), Owner&>)
                    Reader{empty, row, noFolder}(owner.*field);
            },
            row.field);
    }
}

// Applies a font menu's three checks: the first checked size wins, and
// with none checked "8" becomes checked.
int chosenSize(bool& size8, bool& size10, bool& size12)
{
    if (size8)
        return 8;
    if (size10)
        return 10;
    if (size12)
        return 12;
    size8 = true;
    return 8;
}

} // namespace

tsettingsdata::tsettingsdata()
{
    applyDefaults(*this);
}

MainWindowLayout::MainWindowLayout()
{
    applyDefaults(*this);
}

QString SettingsFileName(const tsettingsdata& settings)
{
    return settings.mainpath + QStringLiteral("settings.ini");
}

void ReadSettings(const IniFile& ini, tsettingsdata& s, MainWindowLayout& layout)
{
    const Target<tsettingsdata, MainWindowLayout> target{s, layout};
    for (const SettingRow& row : settingsTable())
        std::visit([&](auto field) { Reader{ini, row, s.mainpath}(target[field]); }, row.field);
    s.backuplocations = int(s.backuplocation.size());

    // Older versions knew one backup location only.
    if (s.backuplocations < 1 && !s.projectpath.isEmpty()) {
        s.backuplocation = {s.projectpath};
        s.backuplocations = 1;
    }
    if (!s.rememberusername)
        s.user.clear();
}

SettingsFileRead ReadSettingsFile(tsettingsdata& settings, MainWindowLayout& layout)
{
    SettingsFileRead result;
    const QString file = SettingsFileName(settings);
    const QFileInfo info(file);
    result.found = info.exists() || info.isSymLink();
    IniFile ini;
    if (!ini.load(file)) {
        // Defaults written over it would lose the backup locations for good.
        const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString kept = file + QStringLiteral(".unreadable-") + stamp;
        for (int n = 2; QFileInfo(kept).exists() || QFileInfo(kept).isSymLink(); ++n)
            kept = file + QStringLiteral(".unreadable-") + stamp + u'-' + QString::number(n);
        result.notice = ini.errorString() + QStringLiteral(".\n");
        if (QDir().rename(file, kept))
            result.notice += QStringLiteral("It was kept as \"") + QFileInfo(kept).fileName()
                + QStringLiteral("\"; Vellum starts with the default settings.");
        else
            result.notice += QStringLiteral("Vellum starts with the default settings and leaves the file as it is.");
        ini = IniFile();
    }
    ReadSettings(ini, settings, layout);
    return result;
}

bool SaveSettings(const tsettingsdata& s, const MainWindowLayout& layout, QString* error)
{
    IniFile ini;
    if (!ini.load(SettingsFileName(s))) {
        if (error)
            *error = ini.errorString() + QStringLiteral(". The settings were not saved, so as not to replace it.");
        return false;
    }
    const Target<const tsettingsdata, const MainWindowLayout> target{s, layout};
    for (const SettingRow& row : settingsTable())
        std::visit([&](auto field) { Writer{ini, row}(target[field]); }, row.field);
    // Every command that opens or saves a project stores the settings; most
    // times nothing changed, and the file (and its flush to disk) is spared.
    if (!ini.saveIfChanged()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

int MemoFontSize(MainWindowLayout& layout)
{
    return chosenSize(layout.font1size8, layout.font1size10, layout.font1size12);
}

int TableFontSize(MainWindowLayout& layout)
{
    return chosenSize(layout.font2size8, layout.font2size10, layout.font2size12);
}
