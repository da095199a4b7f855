/*
 * Prepares what the viewer shows for a file and saves it under another name. load() reads the
 * file's start to tell binary from text, then returns a hexadecimal dump, the decoded lines or an
 * error text in the same Content, so the caller shows `text.lines` in each case and uses the flags
 * to tell them apart. saveAs() takes those lines back, writes them to the viewed file if needed
 * and copies that file to the chosen path.
 */
#include "fileviewer.h"

#include "app/vellumcore.h"
#include "common/fileutils.h"
#include "common/textutils.h"
#include "inspect/comparedtext.h"
#include "platform/nativefile.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

// "00000000  7f 45 4c 46 02 01 01 00  00 00 00 00 00 00 00 00  |.ELF............|"
QStringList hexLines(const QByteArray& head, qint64 size)
{
    QStringList lines;
    const QString shown =
        size > head.size() ? QStringLiteral(", its first %1 shown").arg(FormatByteSize(head.size())) : QString();
    lines << (size < 1024 ? QStringLiteral("Binary file of %1 bytes%2.").arg(size).arg(shown)
                          : QStringLiteral("Binary file of %1 (%2 bytes)%3.")
                                .arg(FormatByteSize(size), QLocale().toString(size), shown));
    // Sixteen bytes a row: a head of 20 bytes gives rows 00000000 and 00000010, the second with
    // four bytes.
    for (qsizetype at = 0; at < head.size(); at += 16) {
        QString line = QStringLiteral("%1 ").arg(at, 8, 16, QLatin1Char('0'));
        QString printable;
        for (qsizetype i = at; i < at + 16; ++i) {
            if (i - at == 8)
                line += QLatin1Char(' ');
            if (i < head.size()) {
                const auto byte = static_cast<unsigned char>(head[i]);
                line += QStringLiteral(" %1").arg(byte, 2, 16, QLatin1Char('0'));
                printable += byte >= 0x20 && byte < 0x7F ? QChar(byte) : QLatin1Char('.');
            } else {
                // Three blanks stand for each absent byte, so the bar before the printable part
                // lines up on a short last row.
                line += QStringLiteral("   ");
            }
        }
        lines << line + QStringLiteral("  |") + printable + QLatin1Char('|');
    }
    return lines;
}

} // namespace

namespace FileViewer {

Content load(const QString& filename)
{
    Content content;
    if (!QFileInfo::exists(filename)) {
        content.text.lines = {QStringLiteral("Error: File \"") + filename + QStringLiteral("\" doesn't exist")};
        return content;
    }
    NativeFile file;
    bool notRegular = false;
    QByteArray head;
    // A failed open or read leaves `head` empty, which LooksBinary takes as text, so the failure
    // is left for ReadTextLines to report below.
    if (file.openRegularRead(filename, &notRegular)) {
        head.resize(kBinaryShown);
        head.truncate(qMax<qint64>(0, file.readAt(0, head.data(), head.size())));
    }
    if (LooksBinary(head)) {
        content.loaded = content.binary = true;
        content.text.lines = hexLines(head, file.size());
        return content;
    }
    QString reason;
    content.loaded = ReadTextLines(filename, kMostViewed, content.text, &reason);
    if (!content.loaded) {
        // Drops whatever a failed read may have left, so only the error is shown.
        content.text = TextFileLines();
        content.text.lines = {QStringLiteral("Error: Failed to load  \"") + filename + QLatin1Char('"')};
        // The error line alone would not tell why a large file is not shown.
        if (QFileInfo(filename).size() > kMostViewed)
            content.text.lines << QStringLiteral("The file is larger than %1, the most the viewer shows.")
                                      .arg(FormatByteSize(kMostViewed));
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
    // An empty name counts as cancelled. This and a refused overwrite return before any file is
    // touched.
    if (chosen.isEmpty())
        return false;
    if (QFileInfo::exists(chosen) && !prompt.question(QStringLiteral("Overwrite existing file?"), DefaultButton::No))
        return false;
    // An unedited file is copied as it is, byte for byte.
    QString why;
    // The order matters: the copy below takes its bytes from `filename`, so edited lines must be
    // in that file first, and a failed write skips the copy. `why` is passed only to the write, so
    // a failed copy after an unedited view shows the plain message.
    const bool written = (!edited && QFileInfo(filename).isFile()) || WriteTextLines(filename, text, &why);
    if (!written || !ShellCopyFiles(filename, chosen, false, false, false, false)) {
        prompt.error(why.isEmpty() ? QStringLiteral("Failed to save file.")
                                   : QStringLiteral("Failed to save file.\n") + why);
        return false;
    }
    prompt.information(QStringLiteral("File saved succesfully."));
    return true;
}

} // namespace FileViewer
