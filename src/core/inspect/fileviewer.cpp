#include "fileviewer.h"

#include "app/vellumcore.h"
#include "common/fileutils.h"

#include <QDir>
#include <QFileInfo>

namespace FileViewer {

Content load(const QString& filename)
{
    Content content;
    if (!QFileInfo::exists(filename)) {
        content.text.lines = {QStringLiteral("Error: File \"") + filename + QStringLiteral("\" doesn't exist")};
        return content;
    }
    content.loaded = ReadTextLines(filename, content.text);
    if (!content.loaded) {
        content.text = TextFileLines();
        content.text.lines = {QStringLiteral("Error: Failed to load  \"") + filename + QLatin1Char('"')};
    }
    return content;
}

bool saveAs(VellumCore& core, const QString& filename, const TextFileLines& text, bool edited)
{
    Prompt& prompt = core.prompt();
    FileDialogRequest request;
    request.startFolder = core.project.location;
    request.proposedName = QFileInfo(filename).fileName();
    const QString chosen = prompt.saveFileName(request);
    if (chosen.isEmpty())
        return false;
    if (QFileInfo::exists(chosen) && !prompt.question(QStringLiteral("Overwrite existing file?"), DefaultButton::No))
        return false;
    // An unedited file is copied as it is, byte for byte.
    const bool written = (!edited && QFileInfo(filename).isFile()) || WriteTextLines(filename, text);
    if (!written || !ShellCopyFiles(filename, chosen, false, false, false, false)) {
        prompt.error(QStringLiteral("Failed to save file."));
        return false;
    }
    prompt.information(QStringLiteral("File saved succesfully."));
    return true;
}

} // namespace FileViewer
