#pragma once

// The inspection commands: "View File(s)" (the selected revision's file
// list), "Compare Files" (the comparison window, empty), and the file
// list's commands on one entry: view it as text, compare it with the
// working copy or with another revision, save it elsewhere. Entries are
// extracted into the "view" work folder and removed again afterwards.

#include <QString>

class VellumCore;

class InspectCommands
{
public:
    explicit InspectCommands(VellumCore& core);

    bool viewFiles();
    bool compareFiles();

    // An empty entry name (no line selected) does nothing.
    bool viewAsText(const QString& archive, const QString& entryName);
    bool compareToActive(const QString& archive, const QString& entryName);
    // The entry of `otherArchive` (first) against the same entry of `archive` (second).
    bool compareToRevision(const QString& archive, const QString& otherArchive, const QString& entryName);
    bool saveFileAs(const QString& archive, const QString& entryName);

private:
    // Extracts one entry, without its folders, into `folder` with the
    // progress display. The extracted file's path, or empty after an error box.
    QString extractEntry(const QString& archive, const QString& entryName, const QString& folder);
    // Extracts into the work folder and checks the file arrived.
    QString extractForUse(const QString& archive, const QString& entryName, const QString& folder);

    VellumCore& m_core;
};
