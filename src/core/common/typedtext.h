#pragma once

// The rules of the typed one-line field: which characters each edit mode
// accepts, how a field's text is cleaned, clamped and formatted, and how it
// reads as a number. The field widget only forwards keys and text here.

#include <QChar>
#include <QString>

// The order is the one stored in forms; do not reorder.
enum torbeditmode { mNumEdit, mFloatEdit, mTextEdit, mHexEdit, nBinEdit };

namespace TypedText {

inline constexpr QChar kBackspace = QChar(u'\b');
inline constexpr QChar kReturn = QChar(u'\r');

// The locale's decimal separator (first character when it has several).
QChar DecimalSeparator();

// Whether `key` may stand at 1-based position `position` of its line; a
// rejected key is replaced by the null character.
bool CheckKey(torbeditmode mode, QChar& key, int position);

// Drops every character CheckKey rejects at its 1-based position.
QString RemoveRejected(const QString& text, torbeditmode mode);

struct Range
{
    bool on = false;
    double min = 0;
    double max = 0;
    // A range whose maximum is not above its minimum clamps nothing.
    bool active() const { return on && max > min; }
};

// The whole cleaning step that runs on Enter and on leaving the field.
QString Filter(const QString& text, torbeditmode mode, int decimals, const Range& range);

// Readings never fail: text that does not convert reads as 0.
qint64 AsInteger(const QString& text, torbeditmode mode);
double AsFloat(const QString& text, torbeditmode mode);
// General format, up to 15 significant digits, locale separator.
QString FloatText(double value);

} // namespace TypedText
