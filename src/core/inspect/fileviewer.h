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

// The file's lines as read, or the one error line shown in their place.
struct Content
{
    TextFileLines text;
    bool loaded = false;
};
Content load(const QString& filename);

// "Save File As..": asks for a name (proposed in the project's folder) and
// before replacing a file; the shown text is written back to `filename`
// when it was edited or the file is gone, then `filename` is copied to the
// chosen path. `text` holds the lines shown and how to write them.
bool saveAs(VellumCore& core, const QString& filename, const TextFileLines& text, bool edited);

} // namespace FileViewer
