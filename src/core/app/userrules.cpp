/*
 * Decides whether the current user may run a command, by name and by project lock. Each check
 * pairs a silent test with a function that shows the refusal, so callers can ask without a
 * message.
 */
#include "userrules.h"

#include "app/prompt.h"
#include "app/settings.h"
#include "model/projectrecords.h"

bool UserRuleRefuses(const tsettingsdata& settings, UserRule rule)
{
    // Any name satisfies every rule; the rules differ only while nobody is logged in.
    if (!settings.user.isEmpty())
        return false;
    return rule == UserRule::Always || settings.enablelogfile;
}

bool CheckUser(const tsettingsdata& settings, Prompt& prompt, UserRule rule)
{
    if (!UserRuleRefuses(settings, rule))
        return true;
    prompt.error(rule == UserRule::WhenLogFileEnabledLogin
                     ? QStringLiteral("No user name specified.\nPlease login first.")
                     : QStringLiteral("No user name specified."));
    return false;
}

bool LockedByAnother(const tprojectrecord& project, const QString& user)
{
    const QString owner = GetLockOwner(project);
    // Names are compared exactly, so "Anna" is locked out by "anna". An unlocked project has an
    // empty owner and blocks nobody.
    return !owner.isEmpty() && owner != user;
}

QString LockRefusal(const tprojectrecord& project, LockRule rule)
{
    if (rule == LockRule::Changes)
        return QStringLiteral("Project is locked by another user.");
    return QStringLiteral("Project is locked by ") + GetLockOwner(project)
        + QStringLiteral(".\nNo-one else is allowed to create revisions\nto this project until it's released.");
}

bool CheckLock(const tprojectrecord& project, const tsettingsdata& settings, Prompt& prompt, LockRule rule)
{
    if (!LockedByAnother(project, settings.user))
        return true;
    prompt.warning(LockRefusal(project, rule));
    return false;
}
