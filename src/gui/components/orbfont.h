#pragma once

// A font together with its text colour, as the components' font properties
// carry both (a selected line's font is bold and black, a disabled one grey
// and italic). Values are copied in, never shared.

#include <QColor>
#include <QFont>

struct TOrb_font
{
    QFont font;
    QColor color;

    TOrb_font() = default;
    TOrb_font(const QFont& f, const QColor& c)
        : font(f)
        , color(c)
    {
    }

    // Same name, size, style and colour, the test the components use to
    // decide whether a font still follows its parent.
    bool operator==(const TOrb_font& other) const
    {
        return font.family() == other.font.family() && font.pointSizeF() == other.font.pointSizeF()
            && font.pixelSize() == other.font.pixelSize() && font.bold() == other.font.bold()
            && font.italic() == other.font.italic() && font.underline() == other.font.underline()
            && font.strikeOut() == other.font.strikeOut() && color == other.color;
    }
    bool operator!=(const TOrb_font& other) const { return !(*this == other); }
};
