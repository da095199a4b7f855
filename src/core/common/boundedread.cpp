/*
 * Reads a whole file into memory under a byte limit, returning either the data or a failure kind
 * with its reason. The reported size rejects a file that is too large early and sizes the first
 * buffer, but the bytes read decide, since the file may change in between.
 */
#include "common/boundedread.h"

#include "common/textutils.h"
#include "platform/nativefile.h"

#include <cerrno>

namespace {

BoundedRead failure(BoundedRead::Failure why, const QString& reason)
{
    BoundedRead result;
    result.failure = why;
    result.reason = reason;
    return result;
}

QString tooLarge(qint64 cap)
{
    return QStringLiteral("it is larger than ") + FormatByteSize(cap)
        + QStringLiteral(", the most this program reads there");
}

} // namespace

BoundedRead readBounded(const QString& path, qint64 cap)
{
    NativeFile file;
    bool notRegular = false;
    if (!file.openRegularRead(path, &notRegular)) {
        if (notRegular)
            return failure(BoundedRead::Failure::NotRegular, QStringLiteral("it is not a regular file"));
        // Asked only after the open failed, to tell a missing file from other errors.
        if (NativeTypeOf(path) == NativePathType::Missing)
            return failure(BoundedRead::Failure::Missing, file.errorString());
        return failure(BoundedRead::Failure::System, file.errorString());
    }
    const qint64 size = file.size();
    if (size < 0)
        return failure(BoundedRead::Failure::System, file.errorString());
    if (size > cap)
        return failure(BoundedRead::Failure::TooLarge, tooLarge(cap));

    BoundedRead result;
    // One byte more than allowed tells a file that grew meanwhile.
    result.data.resize(qsizetype(qMin(cap, size) + 1));
    qint64 done = 0;
    for (;;) {
        const qint64 n = file.read(result.data.data() + done, result.data.size() - done);
        if (n < 0)
            return failure(BoundedRead::Failure::System, file.errorString());
        done += n;
        if (done < result.data.size())
            break;
        if (done > cap)
            return failure(BoundedRead::Failure::TooLarge, tooLarge(cap));
        // A full buffer may mean more data. With cap 100 and size 10 the buffer goes 11, 22, 44,
        // 88, 101; filling 101 exceeds the cap.
        result.data.resize(qsizetype(qMin(cap + 1, done * 2)));
    }
    result.data.truncate(qsizetype(done));
    return result;
}
