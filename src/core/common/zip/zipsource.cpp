/*
 * Chooses how an archive path is read and hands back one reading interface for every kind. A
 * registered opener whose scheme begins the path is asked first; any other path is opened as a
 * local file. The openers sit in one list for the whole process, which lookup and registration
 * both use under the same mutex. A scheme has to be registered before its first path is opened, or
 * that path is taken for a file name.
 */
#include "zipsource.h"

#include "platform/nativefile.h"

#include <QList>
#include <QPair>

#include <mutex>

namespace {

class FileSource : public ZipSource
{
public:
    bool open(const QString& path)
    {
        if (!m_file.openRead(path))
            return false;
        m_size = m_file.size();
        return m_size >= 0;
    }
    qint64 size() const override { return m_size; }
    qint64 readAt(qint64 offset, void* data, qint64 length) override { return m_file.readAt(offset, data, length); }
    qint64 readAtParts(qint64 offset, const Part* parts, int count) override
    {
        return m_file.readAtParts(offset, parts, count);
    }
    QString errorString() const override { return m_file.errorString(); }

private:
    NativeFile m_file;
    qint64 m_size = -1;
};

std::mutex g_schemesMutex;
// Built on the first call, so registration works even during static initialisation. Callers hold
// g_schemesMutex.
QList<QPair<QString, ZipSourceOpener>>& schemes()
{
    static QList<QPair<QString, ZipSourceOpener>> list;
    return list;
}

// Returns a copy, so the opener runs with the lock released. The first match in registration order
// wins when one scheme begins with another.
ZipSourceOpener openerFor(const QString& path)
{
    std::lock_guard<std::mutex> lock(g_schemesMutex);
    for (const auto& [scheme, opener] : schemes()) {
        if (path.startsWith(scheme, Qt::CaseInsensitive))
            return opener;
    }
    return ZipSourceOpener();
}

} // namespace

qint64 ZipSource::readAtParts(qint64 offset, const Part* parts, int count)
{
    qint64 done = 0;
    for (int i = 0; i < count; ++i) {
        const qint64 n = readAt(offset + done, parts[i].data, parts[i].size);
        if (n < 0)
            return -1;
        done += n;
        // A short read means the end: parts of 10 and 20 bytes with 15 bytes left give 10, then 5,
        // and the result is 15.
        if (n < parts[i].size)
            break;
    }
    return done;
}

QString ZipSourceMissingReason()
{
    return QStringLiteral("it does not exist");
}

bool IsZipSourceScheme(const QString& path)
{
    return bool(openerFor(path));
}

std::unique_ptr<ZipSource> OpenZipSource(const QString& path, QString& error, bool* missing)
{
    bool isMissing = false;
    std::unique_ptr<ZipSource> source;
    if (const ZipSourceOpener opener = openerFor(path)) {
        source = opener(path, error, isMissing);
    } else {
        auto file = std::make_unique<FileSource>();
        if (file->open(path)) {
            source = std::move(file);
        } else {
            error = file->errorString();
            isMissing = NativeTypeOf(path) == NativePathType::Missing;
        }
    }
    if (missing)
        *missing = !source && isMissing;
    return source;
}

void RegisterZipSourceScheme(const QString& scheme, const ZipSourceOpener& opener)
{
    std::lock_guard<std::mutex> lock(g_schemesMutex);
    for (auto& entry : schemes()) {
        if (entry.first.compare(scheme, Qt::CaseInsensitive) == 0) {
            entry.second = opener;
            return;
        }
    }
    schemes().append({scheme, opener});
}
