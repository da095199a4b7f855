#pragma once

// The HTML table a grid of texts is exported as (the revision and release
// tables), as text or into a file.

#include <QString>

#include <functional>

using CellTextFunction = std::function<QString(int column, int row)>;

// Cells go in unescaped, as the tables' users paste their own markup in;
// the font element is opened per cell and never closed.
QString ExportHtmlTable(int columns, int rows, const CellTextFunction& cell, bool nameLinks,
                        const QString& backgroundColor, const QString& font, const QString& tableDef);

// The text split at its line breaks (CR, LF or CR LF), each line written
// with CR LF, in UTF-8; an existing file is replaced in one step. False
// when the file could not be written.
bool WriteTextLinesCrLf(const QString& fileName, const QString& text);
