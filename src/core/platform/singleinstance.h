#pragma once

// A named lock that at most one process of the user's session can hold.
// The operating system drops it when the holder ends, however it ends, so
// a crashed copy never blocks the next start.

#include <QString>

#include <memory>

class SingleInstanceLock
{
public:
    virtual ~SingleInstanceLock() = default;

    // True when this object now holds the lock `name`; false when another
    // holder has it or the lock could not be created. Held until release()
    // or destruction.
    virtual bool tryAcquire(const QString& name) = 0;
    virtual void release() = 0;
    virtual bool isHeld() const = 0;

    static std::unique_ptr<SingleInstanceLock> create();

    // Where the holder of lock `name` listens for later starts of the
    // program: a local socket address only this user can reach.
    static QString messageAddress(const QString& name);
};
