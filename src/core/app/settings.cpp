#include "settings.h"

#include "common/inifile.h"

const QRect MainWindowLayout::DesignedGeometry(100, 80, 980, 680);
const QVector<int> MainWindowLayout::DesignedRevisionColumns{125, 90, 125, 370, 220};
const QVector<int> MainWindowLayout::DesignedReleaseColumns{125, 90, 90, 125, 350, 220};

namespace {

const QString kCommon = QStringLiteral("common");
const QString kFiles = QStringLiteral("files");
const QString kForm = QStringLiteral("form");

QString secKey(int i)
{
    return QStringLiteral("sec") + QString::number(i);
}

void readColumns(const IniFile& ini, const QString& section, QVector<int>& widths)
{
    for (int i = 0; i < widths.size(); ++i)
        widths[i] = ini.readInteger(section, secKey(i), widths.at(i));
}

void writeColumns(IniFile& ini, const QString& section, const QVector<int>& widths)
{
    for (int i = 0; i < widths.size(); ++i)
        ini.writeInteger(section, secKey(i), widths.at(i));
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

QString SettingsFileName(const tsettingsdata& settings)
{
    return settings.mainpath + QStringLiteral("settings.ini");
}

void ReadSettings(const IniFile& ini, tsettingsdata& s, MainWindowLayout& layout)
{
    layout.geometry = ReadWindowPlacement(ini, kForm, layout.geometry);
    readColumns(ini, QStringLiteral("list"), layout.revisionColumns);
    readColumns(ini, QStringLiteral("list2"), layout.releaseColumns);
    layout.activepage = ini.readInteger(kCommon, QStringLiteral("activepage"), 0);
    if (layout.activepage < 0 || layout.activepage > 3)
        layout.activepage = 0;

    s.logfile = ini.readString(kCommon, QStringLiteral("logfile"), s.mainpath + QStringLiteral("log.txt"));
    s.enablelogfile = ini.readBool(kCommon, QStringLiteral("enablelogfile"), false);
    s.maximizeonstartup = ini.readBool(kCommon, QStringLiteral("maximizeonstartup"), false);
    s.openlastproject = ini.readBool(kCommon, QStringLiteral("openlastproject"), true);
    s.lastproject = ini.readString(kCommon, QStringLiteral("lastproject"));
    s.nosourcebackup = ini.readBool(kCommon, QStringLiteral("nobackup"), false);
    s.firstafterinstall = ini.readBool(kCommon, QStringLiteral("firsttime"), true);
    s.rememberusername = ini.readBool(kCommon, QStringLiteral("rememberuser"), true);
    s.saveprojectonrevision = ini.readBool(kCommon, QStringLiteral("saveprojectonrevision"), true);
    s.disablemonitoring = ini.readBool(kCommon, QStringLiteral("monitoring"), true);
    s.exportautomatically = ini.readBool(kCommon, QStringLiteral("exportautomatically"), false);
    s.disablecreatingbaks = ini.readBool(kCommon, QStringLiteral("disablebakfiles"), false);
    s.allowcustomizelocation = ini.readBool(kCommon, QStringLiteral("customizelocation"), true);
    s.clearonextract = ini.readBool(kCommon, QStringLiteral("clearonextract"), true);
    s.user = ini.readString(kCommon, QStringLiteral("lastuser"));
    s.recent0 = ini.readString(kFiles, QStringLiteral("recent0"));
    s.recent1 = ini.readString(kFiles, QStringLiteral("recent1"));
    s.recent2 = ini.readString(kFiles, QStringLiteral("recent2"));
    s.recent3 = ini.readString(kFiles, QStringLiteral("recent3"));
    s.projectpath = ini.readString(kCommon, QStringLiteral("projectpath"));
    // The count cannot exceed the keys present: a damaged file must not
    // make us allocate for billions of locations.
    s.backuplocations =
        qBound(0, ini.readInteger(kCommon, QStringLiteral("backuplocations"), 0), ini.keyCount(kCommon));
    s.exportchanges = ini.readBool(kCommon, QStringLiteral("exportchanges"), false);
    s.mailcommand = ini.readString(kCommon, QStringLiteral("mailcommand"));
    s.language = ini.readString(kCommon, QStringLiteral("language"));
    s.backuplocation.resize(s.backuplocations);
    for (int i = 0; i < s.backuplocations; ++i)
        s.backuplocation[i] = ini.readString(kCommon, QStringLiteral("backuplocation") + QString::number(i));

    // Older versions knew one backup location only.
    if (s.backuplocations < 1 && !s.projectpath.isEmpty()) {
        s.backuplocation = {s.projectpath};
        s.backuplocations = 1;
    }

    layout.font1size8 = ini.readBool(kCommon, QStringLiteral("font1size8"), false);
    layout.font1size10 = ini.readBool(kCommon, QStringLiteral("font1size10"), true);
    layout.font1size12 = ini.readBool(kCommon, QStringLiteral("font1size12"), false);
    layout.font2size8 = ini.readBool(kCommon, QStringLiteral("font2size8"), true);
    layout.font2size10 = ini.readBool(kCommon, QStringLiteral("font2size10"), false);
    layout.font2size12 = ini.readBool(kCommon, QStringLiteral("font2size12"), false);

    if (!s.rememberusername)
        s.user.clear();
}

bool SaveSettings(const tsettingsdata& s, const MainWindowLayout& layout, QString* error)
{
    IniFile ini(SettingsFileName(s));
    WriteWindowPlacement(ini, kForm, layout.geometry);
    ini.writeInteger(kCommon, QStringLiteral("activepage"), layout.activepage);
    writeColumns(ini, QStringLiteral("list"), layout.revisionColumns);
    writeColumns(ini, QStringLiteral("list2"), layout.releaseColumns);

    ini.writeString(kCommon, QStringLiteral("projectpath"), s.projectpath);
    ini.writeString(kCommon, QStringLiteral("logfile"), s.logfile);
    ini.writeBool(kCommon, QStringLiteral("enablelogfile"), s.enablelogfile);
    ini.writeBool(kCommon, QStringLiteral("maximizeonstartup"), s.maximizeonstartup);
    ini.writeBool(kCommon, QStringLiteral("openlastproject"), s.openlastproject);
    ini.writeString(kCommon, QStringLiteral("lastproject"), s.lastproject);
    ini.writeBool(kCommon, QStringLiteral("nobackup"), s.nosourcebackup);
    ini.writeBool(kCommon, QStringLiteral("firsttime"), s.firstafterinstall);
    ini.writeBool(kCommon, QStringLiteral("monitoring"), s.disablemonitoring);
    ini.writeBool(kCommon, QStringLiteral("exportautomatically"), s.exportautomatically);
    ini.writeBool(kCommon, QStringLiteral("disablebakfiles"), s.disablecreatingbaks);
    // Written whatever "rememberuser" says; the next start drops it if asked to.
    ini.writeString(kCommon, QStringLiteral("lastuser"), s.user);
    ini.writeBool(kCommon, QStringLiteral("rememberuser"), s.rememberusername);
    ini.writeBool(kCommon, QStringLiteral("saveprojectonrevision"), s.saveprojectonrevision);
    ini.writeBool(kCommon, QStringLiteral("customizelocation"), s.allowcustomizelocation);
    ini.writeBool(kCommon, QStringLiteral("clearonextract"), s.clearonextract);
    ini.writeString(kFiles, QStringLiteral("recent0"), s.recent0);
    ini.writeString(kFiles, QStringLiteral("recent1"), s.recent1);
    ini.writeString(kFiles, QStringLiteral("recent2"), s.recent2);
    ini.writeString(kFiles, QStringLiteral("recent3"), s.recent3);
    ini.writeInteger(kCommon, QStringLiteral("backuplocations"), int(s.backuplocation.size()));
    ini.writeBool(kCommon, QStringLiteral("exportchanges"), s.exportchanges);
    for (int i = 0; i < s.backuplocation.size(); ++i)
        ini.writeString(kCommon, QStringLiteral("backuplocation") + QString::number(i), s.backuplocation.at(i));

    ini.writeBool(kCommon, QStringLiteral("font1size8"), layout.font1size8);
    ini.writeBool(kCommon, QStringLiteral("font1size10"), layout.font1size10);
    ini.writeBool(kCommon, QStringLiteral("font1size12"), layout.font1size12);
    ini.writeBool(kCommon, QStringLiteral("font2size8"), layout.font2size8);
    ini.writeBool(kCommon, QStringLiteral("font2size10"), layout.font2size10);
    ini.writeBool(kCommon, QStringLiteral("font2size12"), layout.font2size12);
    // Only a chosen language is written, so English settings files stay as they were.
    if (s.language.isEmpty())
        ini.deleteKey(kCommon, QStringLiteral("language"));
    else
        ini.writeString(kCommon, QStringLiteral("language"), s.language);

    if (!ini.save()) {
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

QRect CorrectWindowPosition(const QRect& stored, const QSize& screen)
{
    QRect r = stored;
    int left = r.left();
    int top = r.top();
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (left > screen.width())
        left = screen.width() - r.width();
    if (top > screen.height())
        top = screen.height() - r.height();
    r.moveTo(left, top);
    return r;
}

QRect ReadWindowPlacement(const IniFile& ini, const QString& section, const QRect& current)
{
    return QRect(ini.readInteger(section, QStringLiteral("left"), current.left()),
                 ini.readInteger(section, QStringLiteral("top"), current.top()),
                 ini.readInteger(section, QStringLiteral("width"), current.width()),
                 ini.readInteger(section, QStringLiteral("height"), current.height()));
}

void WriteWindowPlacement(IniFile& ini, const QString& section, const QRect& geometry)
{
    ini.writeInteger(section, QStringLiteral("left"), geometry.left());
    ini.writeInteger(section, QStringLiteral("top"), geometry.top());
    ini.writeInteger(section, QStringLiteral("width"), geometry.width());
    ini.writeInteger(section, QStringLiteral("height"), geometry.height());
}
