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
    // The revision's entry (left) against the working copy (right).
    bool compareToActive(const QString& archive, const QString& entryName);
    // The same entry of two revisions, the older one on the left.
    bool compareToRevision(const QString& archive, const QString& otherArchive, const QString& entryName);
    bool saveFileAs(const QString& archive, const QString& entryName);

private:
    // The index of the revision whose archive this is, -1 for none.
    int revisionOfArchive(const QString& archive) const;
    // "1.0: src/main.c": what a side of a comparison is.
    QString entryTitle(const QString& archive, const QString& entryName) const;
    // Extracts one entry, without its folders, into `folder` with the
    // progress display. The extracted file's path, or empty after an error box.
    QString extractEntry(const QString& archive, const QString& entryName, const QString& folder);
    // Extracts into the work folder and checks the file arrived.
    QString extractForUse(const QString& archive, const QString& entryName, const QString& folder);

    VellumCore& m_core;
};
