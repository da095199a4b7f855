#include "lockcommand.h"

#include "app/prompt.h"
#include "app/userrules.h"
#include "app/vellumcore.h"
#include "session/projectsession.h"

LockOutcome LockUnlockProject(VellumCore& core)
{
    tprojectrecord& project = core.project;
    if (!IsProjectOpen(project)) {
        core.prompt().error(QStringLiteral("No project open."));
        return LockOutcome::NoProject;
    }
    if (!CheckLock(project, core.settings, core.prompt(), LockRule::Changes))
        return LockOutcome::LockedByAnother;

    const bool wasLocked = !GetLockOwner(project).isEmpty();
    // With nobody logged in this writes an empty owner: the project stays
    // unlocked but still counts as changed.
    SetLockOwner(project, wasLocked ? QString() : core.settings.user);
    project.modifier = core.settings.user;

    core.refresh();
    if (core.settings.saveprojectonrevision) {
        // The lock has to reach the shared project file at once to mean anything.
        ProjectSession(core).saveProject();
        core.refresh();
    }
    return GetLockOwner(project).isEmpty() ? LockOutcome::Unlocked : LockOutcome::Locked;
}

QString LockHint(const VellumCore& core)
{
    const QString owner = GetLockOwner(core.project);
    return owner.isEmpty() ? QStringLiteral("Unlocked") : QStringLiteral("Locked to\n") + owner;
}
