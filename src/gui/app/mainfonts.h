#pragma once

// The faces the main window is drawn in, with the fonts a Linux desktop has
// in their place.

#include <QFont>

inline QFont VerdanaFont(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    return f;
}

inline QFont TahomaFont(const QFont& base)
{
    QFont f = base;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    return f;
}
