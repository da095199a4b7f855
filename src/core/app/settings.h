#pragma once

// The program's settings record and "settings.ini". The record exists once
// per run; commands consult it as "the settings". The file lies in the
// application-data folder and also keeps the main window's layout and each
// dialog's place.

#include <QRect>
#include <QString>
#include <QVector>

class IniFile;

struct tsettingsdata
{
    QString appfolder;  // not stored: the program's folder, with a trailing separator
    QString mainpath;   // not stored: the application-data folder, with a trailing separator
    QString tempfolder; // not stored: the temporary folder, with a trailing separator
    bool firstafterinstall = true;
    QString projectpath; // backup location of the open project
    int backuplocations = 0;
    QVector<QString> backuplocation;
    bool enablelogfile = false;
    QString logfile;
    bool nosourcebackup = false;
    bool maximizeonstartup = false;
    bool disablecreatingbaks = false;
    bool openlastproject = true;
    QString lastproject;
    QString user;
    bool rememberusername = true;
    bool saveprojectonrevision = true;
    bool disablemonitoring = true;
    bool exportautomatically = false;
    bool allowcustomizelocation = true;
    bool clearonextract = true;
    QString recent0;
    QString recent1;
    QString recent2;
    QString recent3;
    QString lastupdatenotifyfile; // not stored
    bool exportchanges = false;
    // The program that hands e-mails to the person's mail program; empty:
    // the platform's own. Set by hand in "settings.ini" (never written).
    QString mailcommand;
    // The language file the windows show their texts in ("Deutsch.lng");
    // empty: English.
    QString language;
};

// What "settings.ini" remembers of the main window besides the record.
struct MainWindowLayout
{
    static const QRect DesignedGeometry;
    static const QVector<int> DesignedRevisionColumns;
    static const QVector<int> DesignedReleaseColumns;

    QRect geometry = DesignedGeometry;                      // "form": left, top, width, height
    int activepage = 0;                                     // 0 revisions, 1 releases, 2 notes, 3 to-do
    QVector<int> revisionColumns = DesignedRevisionColumns; // "list" sec<i>
    QVector<int> releaseColumns = DesignedReleaseColumns;   // "list2" sec<i>
    // Which of the sizes 8, 10, 12 the memos (font1) and tables (font2) use.
    bool font1size8 = false;
    bool font1size10 = true;
    bool font1size12 = false;
    bool font2size8 = true;
    bool font2size10 = false;
    bool font2size12 = false;
};

QString SettingsFileName(const tsettingsdata& settings);

// Reads the record (whose folders are already set) and the layout in the
// order the program always has, then moves a lone "projectpath" into the
// list of backup locations when that list is empty.
void ReadSettings(const IniFile& ini, tsettingsdata& settings, MainWindowLayout& layout);

// Writes the record and the layout into "settings.ini" in one step.
// `error` receives "Unable to write to <file>..." on failure.
bool SaveSettings(const tsettingsdata& settings, const MainWindowLayout& layout, QString* error = nullptr);

// The memo and table font sizes the six checks stand for; with none checked
// the "8" item becomes checked.
int MemoFontSize(MainWindowLayout& layout);
int TableFontSize(MainWindowLayout& layout);

// A window's stored place, pulled back onto a screen of the given size: a
// negative left or top becomes 0, a left or top beyond the screen ends the
// window at the screen's edge.
QRect CorrectWindowPosition(const QRect& stored, const QSize& screen);

// A dialog's place in its own section of "settings.ini" (keys "left",
// "top", "width", "height"), with the current geometry as defaults.
QRect ReadWindowPlacement(const IniFile& ini, const QString& section, const QRect& current);
void WriteWindowPlacement(IniFile& ini, const QString& section, const QRect& geometry);
