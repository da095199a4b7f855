#pragma once

// The project file (".hrp"): an INI file that stores one project. Only
// ReadProjectFile and WriteProjectFile touch a project through it; the four
// peeks read single facts of a project file without touching any record.

#include "model/projectrecords.h"

#include <QString>

#include <functional>

// Loads the file into the record. A missing file gives false, but a
// "<file>.bak" beside it is loaded first. A file that exists but cannot be
// read (not a regular file, too large, a read error) gives false, leaves
// the record as it was and says why in `error`. Content never fails a read:
// anything unreadable takes its default.
bool ReadProjectFile(tprojectrecord& project, const QString& fileName, QString* error = nullptr);

// Stores the record into the file, keeping the previous file as
// "<file>.bak". The new content replaces the file in one step, so a failed
// write leaves both the old file and its ".bak" intact; `error` then says why.
// With `written`, the bytes the file holds after the write; `beforeReplace`
// runs right before the new content replaces the file (false refuses).
bool WriteProjectFile(tprojectrecord& project, const QString& fileName, QString* error = nullptr,
                      QByteArray* written = nullptr, const std::function<bool(QString* why)>& beforeReplace = {});

// The project held in `data`, the bytes of a project file that the caller
// read itself (so that it knows exactly what its records came from).
void ReadProjectData(tprojectrecord& project, const QByteArray& data);

// The bytes WriteProjectFile would write over a file holding `existing`
// (keys this version does not write stay), for a file the caller writes
// itself (an object on a store). Marks the project saved as the write does
// only through MarkProjectWritten, once the bytes are stored.
QByteArray ProjectFileBytes(const tprojectrecord& project, const QByteArray& existing);
void MarkProjectWritten(tprojectrecord& project);

// The facts the peeks give, from one read of the file (a missing file gives
// empty texts). The browser needs several per file.
struct ProjectFilePeek
{
    QString lastRevisionName;
    QString lastRevisionModifier;
    QString modifier;
    QString lock;
};
ProjectFilePeek PeekProjectFile(const QString& fileName);
// The same facts from a project file's bytes.
ProjectFilePeek PeekProjectData(const QByteArray& data);

QString ReadLastRevisionName(const QString& fileName);
QString ReadLastRevisionModifier(const QString& fileName);
QString ReadProjectModifier(const QString& fileName);
QString ReadProjectLock(const QString& fileName);
