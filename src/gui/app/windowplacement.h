#pragma once

// Small helpers every window of the program shares.

#include <QRect>
#include <QString>

class IniFile;
class QWidget;

// Gives a widget its object name (tests and bindings find widgets by it).
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Reads a window's place from its section of "settings.ini" (the given
// rectangle as defaults) and pulls it back onto the primary screen.
void RestoreWindowPlacement(QWidget& window, const IniFile& ini, const QString& section, const QRect& defaults);
