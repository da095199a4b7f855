#pragma once

// JSON text written directly, byte for byte as QJsonDocument writes it in
// its indented form (four blanks a level, keys sorted, UTF-8), for output
// too large to build as a QJsonDocument first: building one costs several
// microseconds and allocations per value.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace JsonText {

void appendIndent(QByteArray& out, int depth);
// A string in double quotes, escaped as QJsonDocument escapes it.
void appendString(QByteArray& out, const QString& text);
// A double as QJsonDocument writes one (null when not finite).
void appendNumber(QByteArray& out, double value);
// An array of strings whose brackets stand at `depth`, as a member's value.
void appendStrings(QByteArray& out, const QStringList& items, int depth);

} // namespace JsonText
