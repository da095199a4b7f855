#pragma once

// A command's hold on the lock of a project file (see projectfilelock.h),
// for as long as the hold lives. Holds on one core nest: a save inside a
// command that already holds the file shares the command's lock. While
// another copy holds the lock, the hold waits (the window keeps painting),
// and after the wait limit it refuses and names the holder.

#include <QString>

#include <functional>

class VellumCore;

class ProjectFileHold
{
public:
    // IfPossible: a folder that cannot take a lock file at all (read-only
    // share) does not stop a command that only may write.
    enum class Need { Required, IfPossible };

    ProjectFileHold(VellumCore& core, const QString& projectFile, Need need = Need::Required);
    ~ProjectFileHold();
    ProjectFileHold(const ProjectFileHold&) = delete;
    ProjectFileHold& operator=(const ProjectFileHold&) = delete;

    // False: the command must stop; the person was told why.
    bool ok() const { return m_ok; }
    bool held() const { return m_held; }

    // How long a hold waits for another copy's lock (default 20 seconds).
    static void setWaitLimit(VellumCore& core, int milliseconds);
    // True while this core holds the lock of `projectFile`.
    static bool isHeld(VellumCore& core, const QString& projectFile);
    // Right before a commit: false when this core holds the lock of
    // `projectFile` no more (another copy took it while this one was
    // stopped); `why` then says what happened. True without a hold.
    static bool stillHeld(VellumCore& core, const QString& projectFile, QString* why = nullptr);
    // The same check for work on another thread (the archive component
    // putting an updated archive in place): bound to the lock held now, so
    // valid while this hold lives and the lock is not taken again.
    static std::function<bool(QString* why)> commitCheck(VellumCore& core, const QString& projectFile);
    // After the lock was lost: takes it again for the holds that are open,
    // waiting as a new hold would; false (the person told why) when it
    // cannot be had.
    static bool retake(VellumCore& core, const QString& projectFile);

private:
    VellumCore& m_core;
    QString m_file;
    bool m_ok = false;
    bool m_held = false;
};
