#include "windowplacement.h"

#include "app/settings.h"
#include "app/startup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void RestoreWindowPlacement(QWidget& window, const IniFile& ini, const QString& section, const QRect& defaults)
{
    QRect place = ReadWindowPlacement(ini, section, defaults);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        place = PlaceOnScreen(place, screen->availableGeometry());
    window.setGeometry(place);
}
