#pragma once

// The windows' own sections of "settings.ini": where each dialog was, and
// the few values it keeps besides (column widths, a splitter, a filter).
// A window reads them when it is created and hands them back when it is
// destroyed; the store writes what it was handed into the file and leaves
// every other key as it is. No window opens "settings.ini" itself: the GUI
// calls KeepPlacement (gui/app/windowplacement.h) once per dialog.

#include "common/inifile.h"

#include <QRect>
#include <QString>
#include <QVector>

struct tsettingsdata;

class WindowStore
{
public:
    explicit WindowStore(const tsettingsdata& settings);

    // The place kept in `section` (keys "left", "top", "width", "height";
    // `defaults` for those missing), pulled back onto `screen` unless that
    // is empty.
    QRect place(const QString& section, const QRect& defaults, const QRect& screen) const;
    void setPlace(const QString& section, const QRect& place);

    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    QString readString(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeString(const QString& section, const QString& key, const QString& value);

    // Writes the values handed back since the last save into the file, as
    // it is on disk now. Nothing to write, or no data folder: true.
    bool save(QString* error = nullptr);

private:
    struct Pending
    {
        QString section;
        QString key;
        QString value;
    };

    // The file as it is now, with the values not yet saved.
    IniFile current() const;

    const tsettingsdata& m_settings;
    QVector<Pending> m_pending; // in the order first handed back
};

// A window's stored place, pulled back onto a screen of the given size: a
// negative left or top becomes 0, a left or top beyond the screen ends the
// window at the screen's edge.
QRect CorrectWindowPosition(const QRect& stored, const QSize& screen);

// The same on a screen that need not start at 0,0; an empty `screen`
// leaves the place as it is.
QRect PlaceOnScreen(const QRect& stored, const QRect& screen);
