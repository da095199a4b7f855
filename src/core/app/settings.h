#pragma once

// The program's settings record and "settings.ini". The record exists once
// per run; commands consult it as "the settings". The file lies in the
// application-data folder and also keeps the main window's layout and each
// dialog's place (the dialogs' sections go through WindowStore).
//
// Every key the record and the layout keep is one row of the settings
// table in settings.cpp: section, key, field and default, the field's type
// saying how the value is written. Reading, saving and the defaults of a
// new record all walk that table, so a new setting is a field here and one
// row there.

#include <QRect>
#include <QString>
#include <QVector>

class IniFile;

struct tsettingsdata
{
    // The stored fields start at the table's defaults.
    tsettingsdata();

    QString appfolder;  // not stored: the program's folder, with a trailing separator
    QString mainpath;   // not stored: the application-data folder, with a trailing separator
    QString tempfolder; // not stored: the temporary folder, with a trailing separator
    bool firstafterinstall;
    QString projectpath; // backup location of the open project
    int backuplocations; // the count of `backuplocation` as read
    QVector<QString> backuplocation;
    bool enablelogfile;
    QString logfile;
    bool nosourcebackup;
    bool maximizeonstartup;
    bool disablecreatingbaks;
    bool openlastproject;
    QString lastproject;
    QString user;
    bool rememberusername;
    bool saveprojectonrevision;
    bool disablemonitoring;
    bool exportautomatically;
    bool allowcustomizelocation;
    bool clearonextract;
    QString recent0;
    QString recent1;
    QString recent2;
    QString recent3;
    QString lastupdatenotifyfile; // not stored
    bool exportchanges;
    // The program that hands e-mails to the person's mail program, taking
    // xdg-email's arguments; empty: xdg-email.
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

    // Every field starts at the table's default.
    MainWindowLayout();

    QRect geometry;               // "form": left, top, width, height
    int activepage;               // 0 revisions, 1 releases, 2 notes, 3 to-do
    QVector<int> revisionColumns; // "list" sec<i>
    QVector<int> releaseColumns;  // "list2" sec<i>
    // Which of the sizes 8, 10, 12 the memos (font1) and tables (font2) use.
    bool font1size8;
    bool font1size10;
    bool font1size12;
    bool font2size8;
    bool font2size10;
    bool font2size12;
};

QString SettingsFileName(const tsettingsdata& settings);

// Reads the record (whose folders are already set) and the layout, then
// moves a lone "projectpath" into the list of backup locations when that
// list is empty, and forgets the user unless asked to remember them.
void ReadSettings(const IniFile& ini, tsettingsdata& settings, MainWindowLayout& layout);

// "settings.ini" of the data folder as ReadSettings needs it. A file that is
// there but cannot be read (not a regular file, larger than the most read,
// a read error) is never written over: it is renamed to
// "settings.ini.unreadable-<yyyyMMdd-HHmmss>" and the run starts on the
// defaults, which `notice` says. Should even the rename fail, the file
// stays, and SaveSettings refuses to replace it.
struct SettingsFileRead
{
    bool found = false; // a file was there (readable or not)
    QString notice;     // why the defaults apply; empty when the file read
};
SettingsFileRead ReadSettingsFile(tsettingsdata& settings, MainWindowLayout& layout);

// Writes the record and the layout into "settings.ini" in one step, into
// the keys already there and in the table's order for new ones. A file that
// cannot be read is not replaced. `error` receives "Unable to write to
// <file>..." or "Cannot read <file>..." on failure.
bool SaveSettings(const tsettingsdata& settings, const MainWindowLayout& layout, QString* error = nullptr);

// The memo and table font sizes the six checks stand for; with none checked
// the "8" item becomes checked.
int MemoFontSize(MainWindowLayout& layout);
int TableFontSize(MainWindowLayout& layout);
