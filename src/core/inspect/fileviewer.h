#pragma once

// The file viewer (TF_ViewFile) without its widgets: what its text area
// shows for a file, and "Save File As..".

#include "app/prompt.h"
#include "common/textfiles.h"

#include <QString>

class VellumCore;

struct ViewFileRequest : DialogRequest
{
    QString filename;
};

namespace FileViewer {

// The text area lays out larger texts for many seconds.
constexpr qint64 kMostViewed = qint64(16) << 20;

// How much of a binary file is shown, as hexadecimal.
constexpr qint64 kBinaryShown = qint64(64) << 10;

// The file's lines as read, or the one error line shown in their place. A
// binary file (a NUL byte in its first block) is shown as hexadecimal, its
// start only, and is not for editing.
struct Content
{
    TextFileLines text;
    bool loaded = false;
    bool binary = false;
};
Content load(const QString& filename);

// "Save File As..": asks for a name (proposed in the project's folder) and
// before replacing a file; the shown text is written back to `filename`
// when it was edited or the file is gone, in the encoding it was read in,
// then `filename` is copied to the chosen path. `text` holds the lines
// shown and how to write them.
bool saveAs(VellumCore& core, const QString& filename, const TextFileLines& text, bool edited);

} // namespace FileViewer
