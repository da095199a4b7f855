#pragma once

// Dates and numbers as the person's locale shows them, in a form that reads
// back to the same second and the same value: the short date format with a
// four-digit year, the long time format without a time-zone name, and
// doubles with the locale's decimal separator and 15 significant digits.
// Everything follows QLocale() (the default locale), so tests can switch it.

#include <QString>

namespace LocaleFormat {

QString shortDateFormat();
QString longTimeFormat();
// True when the default locale's date and time formats are read and written
// here directly; Qt's general parser, used otherwise, costs microseconds per
// value, which adds up over the dates of a large project file.
bool ReadsAndWritesDirectly();

// Short date, a blank and the long time; the time is left out at exactly midnight.
QString DateTimeToStr(double days);
QString DateToStr(double days);
QString TimeToStr(double days);
// False (and `days` untouched) for empty or unreadable text.
bool TryStrToDateTime(const QString& text, double& days);

QString FloatToStr(double value);
// A fixed number of decimals, the locale's decimal separator, no thousands
// separator ("0.0" is FormatFixed(value, 1)).
QString FormatFixed(double value, int decimals);
bool TryStrToFloat(const QString& text, double& value);

} // namespace LocaleFormat
