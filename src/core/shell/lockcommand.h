#pragma once

// "Lock/Unlock Project": the advisory lock is a user name written into the
// project. The owner may unlock; anyone may lock an unlocked project.

#include <QString>

class VellumCore;

enum class LockOutcome {
    NoProject,       // refused: "No project open."
    LockedByAnother, // refused: "Project is locked by another user."
    Locked,          // the project is now locked to the user
    Unlocked,        // the project is now unlocked
};

// Checks, toggles the lock (marking the project changed), saves when
// changes are saved automatically, and refreshes the main window.
LockOutcome LockUnlockProject(VellumCore& core);

// The hint of the lock picture: "Locked to\n<owner>" or "Unlocked".
QString LockHint(const VellumCore& core);
