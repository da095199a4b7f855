#pragma once

// The small commands on the revisions and releases tables and the Notes
// and Todo pages: searching a table, summing the hours of the selected
// rows, going from a release to its revision, and the text "Copy to
// Clipboard" copies. Each acts on the page the main window shows
// (VellumCore::view) and none changes the project.

#include <QString>

class VellumCore;

class TableCommands
{
public:
    explicit TableCommands(VellumCore& core);

    // Searches the shown table downwards from the row below the selected
    // one (from the top while the row is the window's own choice) for a
    // cell holding `text` (case folded); the first match becomes the
    // selected row. No match: a warning, or with `notFound` its text there
    // for a find box that tells it itself; the search does not wrap. The
    // Notes and Todo pages are not searched.
    bool find(const QString& text, QString* notFound = nullptr);

    // Shows the hours of the selected rows' records; returns their sum.
    double sumHours();

    // Makes the revision the selected release was made from the selected
    // row of the revisions table.
    bool goToRevision();

    // The descriptions of the selected records, line by line with CR LF,
    // an empty line after each; on the Notes and Todo pages the memo's lines.
    QString clipboardText() const;

private:
    VellumCore& m_core;
};
