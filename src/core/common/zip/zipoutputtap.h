#pragma once

// Something that follows a new archive while it is written, to send it on
// (to an object store) while the rest is still being compressed. The
// writer says which bytes will not change any more, and waits for the tap
// before the archive counts as written: a tap that fails fails the add.

#include <QString>

class ZipOutputTap
{
public:
    virtual ~ZipOutputTap() = default;
    // The archive goes into the open file `handle` from its first byte; the
    // tap may read what is settled with pread, from any thread.
    virtual void begin(int handle) = 0;
    // Everything before `offset` is written and stays as it is.
    virtual void settled(qint64 offset) = 0;
    // All `size` bytes are written and settled. False: the archive must
    // not count, and `error` says why.
    virtual bool finish(qint64 size, QString& error) = 0;
    // The writing failed or was given up; no finish() follows.
    virtual void abandon() = 0;
    // False: once finish() succeeded the local file is not kept (it is not
    // flushed to the disk either): the archive lives where the tap sent it.
    virtual bool keepsLocalCopy() const { return true; }
    // What finish() was given.
    virtual qint64 finishedSize() const { return -1; }
};
