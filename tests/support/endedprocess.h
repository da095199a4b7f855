#pragma once

#include <QtGlobal>

// The id of a process that ran on this machine and has ended: what a lock
// left behind by a crashed copy names.
qint64 endedProcess();
