/*
 * Decides whether a stored entry name can be used below a target folder, and whether files or
 * folders fall under a list of masks. Both sides turn backslashes into slashes first, so the later
 * tests deal with one separator. ZipMaskList sorts its masks into four lists when it is built, by
 * file or folder and by name or path, and keeps them upper-cased; matching then upper-cases the
 * candidate once per list.
 */
#include "common/zip/zipnames.h"

#include "common/textutils.h"
#include "common/utf8bytes.h"

#include <QSet>

namespace {

bool hasDrive(const QString& name)
{
    // "C:" and "C:x" count, and so does a plain name such as "a:b".
    return name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter();
}

QString normalizeSeparators(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return s;
}

bool hasWildcard(const QString& s)
{
    return s.contains(QLatin1Char('*')) || s.contains(QLatin1Char('?'));
}

// Masks compare upper-cased texts, as MatchWildcard does when told to ignore
// case; the common shapes are answered without the general matcher.
bool matchMask(const QString& upperMask, const QString& upperText)
{
    // A text that itself holds * or ? goes to the general matcher.
    if (!hasWildcard(upperText)) {
        const qsizetype stars = upperMask.count(QLatin1Char('*'));
        const bool anyQuestion = upperMask.contains(QLatin1Char('?'));
        if (!anyQuestion && stars == 0)
            return upperMask == upperText;
        if (!anyQuestion && stars == 1) {
            const qsizetype at = upperMask.indexOf(QLatin1Char('*'));
            const QStringView head = QStringView(upperMask).left(at);
            const QStringView tail = QStringView(upperMask).mid(at + 1);
            // The length test keeps head and tail from sharing characters: AB*BC must not match
            // ABC, which starts with AB and ends with BC but has 3 characters where 4 are needed.
            return upperText.size() >= head.size() + tail.size() && upperText.startsWith(head)
                && upperText.endsWith(tail);
        }
    }
    return MatchWildcard(upperMask, upperText, false);
}

} // namespace

bool SafeEntryPath(const QString& stored, QString& relative, QString& reason)
{
    relative.clear();
    const QString name = normalizeSeparators(stored);
    if (name.contains(QChar(0))) {
        reason = QStringLiteral("its name holds a NUL character");
        return false;
    }
    // A line break or an escape sequence in a file name would reach every
    // list, log and terminal that shows it.
    if (HasControlCharacters(name)) {
        reason = QStringLiteral("its name holds control characters");
        return false;
    }
    if (name.startsWith(QLatin1Char('/'))) {
        reason = QStringLiteral("its name is an absolute path");
        return false;
    }
    if (hasDrive(name)) {
        reason = QStringLiteral("its name carries a drive");
        return false;
    }
    QStringList parts;
    // "a//./b/" becomes "a/b", while "a/../b" is refused although it would stay inside the folder.
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part == QLatin1String("..")) {
            reason = QStringLiteral("its name climbs out with \"..\"");
            return false;
        }
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        parts.append(part);
    }
    relative = parts.join(QLatin1Char('/'));
    return true;
}

bool SafeEntryBareName(const QString& stored, QString& bare, QString& reason)
{
    QString relative;
    // The whole path has to pass, so "../x.txt" is refused even though its last part would do.
    if (!SafeEntryPath(stored, relative, reason))
        return false;
    const QString name = normalizeSeparators(stored);
    // "docs/" leaves nothing after the last slash and is refused below.
    bare = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (bare.isEmpty() || bare == QLatin1String(".") || bare == QLatin1String("..")) {
        reason = QStringLiteral("it has no file name");
        bare.clear();
        return false;
    }
    return true;
}

namespace {

bool matchesAny(const QStringList& masks, const QString& text)
{
    if (masks.isEmpty())
        return false;
    const QString upper = UpperCaseNordic(text);
    for (const QString& mask : masks)
        if (matchMask(mask, upper))
            return true;
    return false;
}

} // namespace

ZipMaskList::ZipMaskList(const QString& barSeparated)
{
    for (const QString& piece : barSeparated.split(QLatin1Char('|'))) {
        QString mask = normalizeSeparators(piece.trimmed());
        while (mask.startsWith(QLatin1String("./")))
            mask.remove(0, 2);
        while (mask.startsWith(QLatin1Char('/')))
            mask.remove(0, 1);
        bool folder = false;
        // The closing slash comes off before the path test, so "node_modules/" becomes a folder
        // name mask and "src/gen/" a folder path mask.
        while (mask.endsWith(QLatin1Char('/'))) {
            mask.chop(1);
            folder = true;
        }
        // Skips what "||" or a lone "/" leaves behind.
        if (mask.isEmpty())
            continue;
        const QString upper = UpperCaseNordic(mask);
        const bool withPath = upper.contains(QLatin1Char('/'));
        if (folder) {
            (withPath ? m_folderPathMasks : m_folderNameMasks).append(upper);
            continue;
        }
        // With m_all set, names without a dot match "*.*" too. The mask still joins its list, so
        // isEmpty() stays false.
        if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
            m_all = true;
        (withPath ? m_pathMasks : m_nameMasks).append(upper);
    }
}

bool ZipMaskList::matches(const QString& relativePath, const QString& name) const
{
    // Folder masks are not asked here; whoever walks the tree has to call matchesFolder for the
    // folders.
    return m_all || matchesAny(m_nameMasks, name) || matchesAny(m_pathMasks, relativePath);
}

bool ZipMaskList::matchesFolder(const QString& relativePath, const QString& name) const
{
    return matchesAny(m_folderNameMasks, name) || matchesAny(m_folderPathMasks, relativePath);
}

bool IsStoredExtension(const QString& fileName)
{
    static const QSet<QString> extensions = {
        QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),    QStringLiteral("zip"),
        QStringLiteral("zoo"), QStringLiteral("arc"), QStringLiteral("lzh"),  QStringLiteral("arj"),
        QStringLiteral("taz"), QStringLiteral("tgz"), QStringLiteral("lha"),  QStringLiteral("rar"),
        QStringLiteral("ace"), QStringLiteral("cab"), QStringLiteral("gz"),   QStringLiteral("gzip"),
        QStringLiteral("jar"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("7zp"),
        QStringLiteral("mp3"), QStringLiteral("wmv"), QStringLiteral("wma"),  QStringLiteral("dvr-ms"),
        QStringLiteral("avi"),
    };
    // The last dot decides: "a.tar.gz" looks up "gz". A name such as ".zip" is taken as an
    // extension, and a closing dot gives none.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    return extensions.contains(fileName.mid(dot + 1).toLower());
}
