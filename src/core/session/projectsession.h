#pragma once

// The commands that replace, store and clear the open project: New, Open,
// Save, Save As, Close, the recent items, Reset Project Location and
// Project Information. They work on the core's records and reach the person
// only through its prompt.

#include <QString>

class VellumCore;

class ProjectSession
{
public:
    explicit ProjectSession(VellumCore& core);

    bool newProject();
    // With a file name the project browser is skipped (reopening the last
    // project, a recent item, a changed file, a file given on the command line).
    bool openProject(const QString& knownFile = QString());
    bool saveProject();
    bool saveProjectAs();
    bool closeProject();
    // Item k (0 to 3) of the recent list; nothing happens when its file is gone.
    bool openRecent(int index);
    void resetProjectLocation();
    bool projectInformation();

    // Moves the open project's file to the front of the recent list.
    void updateRecentList();

private:
    VellumCore& m_core;
};
