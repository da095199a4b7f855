#pragma once

// Replacing a file's content without ever leaving a torn file behind: the
// new content goes completely into a temporary file beside the target, is
// flushed to the disk, and only then takes the target's place in one step.
// A failure at any stage leaves the old file exactly as it was.

#include <QByteArray>
#include <QString>

#include <functional>

// `ownerOnly`: the file is readable by its owner alone from its first byte
// on (it holds a secret), whatever mode the file it replaces had.
// `beforeReplace`, when given, runs right before the new content takes the
// target's place; false (with its reason in `error`) leaves the target as
// it was (a lock holder checks there that its lock is still its own).
using BeforeReplace = std::function<bool(QString* why)>;
bool WriteFileAtomically(const QString& path, const QByteArray& data, QString* error = nullptr, bool ownerOnly = false,
                         const BeforeReplace& beforeReplace = {});

// The hidden temporary name a writer of `target` uses beside it; it names
// the writer's machine and process (see ProcessTag).
QString TemporaryNameFor(const QString& target);
// Removes the temporary files that writers of `target` left when they were
// stopped midway; those of a writer that may still work stay.
void RemoveAbandonedTemporaries(const QString& target);

namespace SafeFileTesting {
enum class Stage { Create, Write, Flush, Rename };
// Returns true to make that stage fail; for tests that prove nothing is lost.
using FaultHook = std::function<bool(Stage stage, const QString& target)>;
void setFaultHook(FaultHook hook);
// How long a refused replace is retried (a share may hold the file open).
void setRenameRetry(int attempts, int delayMs);
} // namespace SafeFileTesting
