#pragma once

// Small helpers every window of the program shares.

#include <QRect>
#include <QString>

class QWidget;
class VellumCore;

// Gives a widget its object name (tests and bindings find widgets by it).
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The one call a dialog that remembers its place makes, at the end of its
// constructor: the place kept in `section` of "settings.ini", pulled back
// onto the screen; when the window is destroyed its place goes back to the
// store with whatever the dialog wrote there itself (core WindowStore).
// Where nothing is kept yet the dialog takes the size of `designed` (or its
// current size) and opens centred over its parent, until it has been shown:
// a window never shown keeps no place.
void KeepPlacement(QWidget& window, VellumCore& core, const QString& section, const QRect& designed = QRect());

// Whether `section` holds a place the window was seen at.
bool HasKeptPlace(VellumCore& core, const QString& section);

// `place` (where a window's frame starts, and the size of its inside) made
// to fit `screen` with room for the window manager's frame: no larger than
// the screen, and moved in where it would run off it.
QRect FitOnScreen(const QRect& place, const QRect& screen);

// Every window of the program shown again comes back where it was hidden;
// the window manager would otherwise place it by its frame, a title bar
// lower each time. Installed once on the application; later calls do nothing.
void KeepPlacesWhenShownAgain();
