/*
 * Forks a child that exits at once, and reaps it before returning its id, so no zombie still holds
 * it.
 */
#include "endedprocess.h"

#include <sys/wait.h>
#include <unistd.h>

qint64 endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}
