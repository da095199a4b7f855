#pragma once

// Who may run a command. There are no passwords: a user is a typed name,
// and a project lock is a name written into the project. These checks show
// their refusal through the prompt and return false.

#include <QString>

class Prompt;
struct tprojectrecord;
struct tsettingsdata;

enum class UserRule {
    Always,                  // save commands: a user name is required
    WhenLogFileEnabled,      // most commands: required while logging to a file
    WhenLogFileEnabledLogin, // creating revisions and releases: the same, asking to log in
};

enum class LockRule {
    Changes,   // "Project is locked by another user."
    Revisions, // names the owner and explains that revisions are blocked
};

bool UserRuleRefuses(const tsettingsdata& settings, UserRule rule);
bool CheckUser(const tsettingsdata& settings, Prompt& prompt, UserRule rule);

// True while someone other than `user` holds the lock; an empty user
// never owns a lock.
bool LockedByAnother(const tprojectrecord& project, const QString& user);
bool CheckLock(const tprojectrecord& project, const tsettingsdata& settings, Prompt& prompt, LockRule rule);
QString LockRefusal(const tprojectrecord& project, LockRule rule);
