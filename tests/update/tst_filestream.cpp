/*
 * Checks TOrb_filestream: the sizes and positions it reports, its pauses under a rate limit,
 * aborted transfers, the summary on destruction, and bytes supplied by a subclass. Tests that need
 * a file write it into a temporary folder of their own, collect callback arguments in local
 * variables and compare them afterwards. Where the end of a stream matters, it lives in an inner
 * block, so that its closing and its last callback come before the checks that follow.
 */
#include "testenvironment.h"
#include "testfiles.h"

#include "update/filestream.h"

#include <QTemporaryDir>

namespace {

// Replaces the wait with a note of its length, so rate limit tests take no real time and can check
// the duration asked for.
class RecordingStream : public TOrb_filestream
{
public:
    using TOrb_filestream::TOrb_filestream;
    QList<qint64> pauses;

protected:
    void pause(qint64 milliseconds) override { pauses.append(milliseconds); }
};

// Bytes from memory instead of a file, as an entry being extracted is sent.
class SuppliedStream : public TOrb_filestream
{
public:
    // The name is only a label that comes back in the callbacks; no such file is created. The size
    // is passed on because the base class has no file to measure.
    explicit SuppliedStream(const QByteArray& data)
        : TOrb_filestream(QStringLiteral("docs/supplied.bin"), data.size(), 0)
        , m_data(data)
    {
    }

protected:
    qint64 readSource(char* data, qint64 maxSize) override
    {
        // Never copies more than is left. Asked for 6 bytes three times, a stream of ten gives 6,
        // then 4, then 0, which signals the end.
        const qint64 n = qMin(maxSize, m_data.size() - m_at);
        memcpy(data, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

// The numbers of one progress event, kept so that a test can check them after the transfer.
struct ProgressCall
{
    qint64 position;
    qint64 size;
};

} // namespace

class TestFileStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportedSize_data();
    void reportedSize();
    void readsReportEveryChunkAndEndOfFile();
    void writesReportBytesWritten();
    void rateLimitPausesForTheBudget_data();
    void rateLimitPausesForTheBudget();
    void abortFailsTheTransfer_data();
    void abortFailsTheTransfer();
    void destroyReportsTheSummary();
    void uniqueIdIsHandedOut();
    void missingFileDoesNotOpen();
    void suppliedBytesGoForwardOnly();
};

void TestFileStream::reportedSize_data()
{
    // Each row reads the same ten-byte file, so only the forced size differs. A negative value
    // asks for the real size, while 0 is a size in its own right and must not be taken for "not
    // given".
    QTest::addColumn<qint64>("forced");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("negative: the real size") << qint64(-1) << qint64(10);
    QTest::newRow("zero stays zero") << qint64(0) << qint64(0);
    QTest::newRow("forced") << qint64(500) << qint64(500);
}

void TestFileStream::reportedSize()
{
    QFETCH(qint64, forced);
    QFETCH(qint64, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ten.bin"));
    QVERIFY(writeFile(path, QByteArray(10, 'x')));
    TOrb_filestream stream(path, QIODevice::ReadOnly, 0, forced);
    QVERIFY(stream.isOpen());
    QList<ProgressCall> calls;
    stream.OnProgress = [&](const QString&, qint64 position, qint64 size, const QString&) {
        calls.append({position, size});
    };
    char buffer[4];
    QCOMPARE(stream.read(buffer, 4), qint64(4));
    // A failed QCOMPARE leaves the test function, so first() below is not reached with an empty
    // list.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().size, expected);
}

void TestFileStream::readsReportEveryChunkAndEndOfFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(path, QByteArray(10, 'x')));
    RecordingStream stream(path, QIODevice::ReadOnly, 0, -1);
    QList<ProgressCall> calls;
    QList<ProgressCall> abortCalls;
    stream.OnProgress = [&](const QString& name, qint64 position, qint64 size, const QString& id) {
        // Inside a callback a failed check leaves only the lambda. The failure is recorded, but
        // the test function carries on.
        QCOMPARE(name, path);
        QCOMPARE(id, stream.uniqueId());
        calls.append({position, size});
    };
    stream.OnProgressAbort = [&](const QString&, qint64 position, qint64 size, const QString&, bool& abort) {
        // The flag has to arrive as false. It is left that way, so the reads go through and both
        // callbacks can be counted side by side.
        QVERIFY(!abort);
        abortCalls.append({position, size});
    };
    char buffer[4];
    QCOMPARE(stream.read(buffer, 4), qint64(4));
    QCOMPARE(stream.read(buffer, 4), qint64(4));
    // Ten bytes in pieces of four come as 4, 4 and 2, then 0 at the end, so the reported positions
    // are 4, 8, 10 and 10.
    QCOMPARE(stream.read(buffer, 4), qint64(2));
    QCOMPARE(stream.read(buffer, 4), qint64(0)); // end of file: no bytes, still an event
    QCOMPARE(calls.size(), 4);
    QCOMPARE(abortCalls.size(), 4);
    const QList<qint64> positions{calls[0].position, calls[1].position, calls[2].position, calls[3].position};
    // The extra parentheses keep the macro from splitting the list at its commas.
    QCOMPARE(positions, (QList<qint64>{4, 8, 10, 10}));
    QCOMPARE(stream.bytesRead(), qint64(10));
    QCOMPARE(stream.bytesWritten(), qint64(0));
    QVERIFY(stream.pauses.isEmpty());
}

void TestFileStream::writesReportBytesWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    {
        // The file starts out empty, so the final length of 12 is given as the size to report.
        RecordingStream stream(path, QIODevice::WriteOnly | QIODevice::Truncate, 0, 12);
        QList<ProgressCall> calls;
        stream.OnProgress = [&](const QString&, qint64 position, qint64 size, const QString&) {
            calls.append({position, size});
        };
        QCOMPARE(stream.write("hello "), qint64(6));
        QCOMPARE(stream.write("world!"), qint64(6));
        QCOMPARE(calls.size(), 2);
        // Positions count the bytes written so far: 6 after the first half, 12 after the second.
        QCOMPARE(calls[0].position, qint64(6));
        QCOMPARE(calls[1].position, qint64(12));
        QCOMPARE(calls[1].size, qint64(12));
        QCOMPARE(stream.bytesWritten(), qint64(12));
        QVERIFY(stream.pauses.isEmpty()); // no limit: never pauses
    }
    // Read only after the block has destroyed the stream, when all its bytes have reached the
    // file.
    QCOMPARE(readFile(path), QByteArray("hello world!"));
}

void TestFileStream::rateLimitPausesForTheBudget_data()
{
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<int>("chunk");
    QTest::addColumn<qint64>("budget");
    // The budget is the time the chunk may take at the limit, in milliseconds: 1000 * 1000 / 10000
    // = 100 here, and 500 * 1000 / 1000 = 500 in the next row.
    QTest::newRow("1000 bytes at 10000 B/s") << quint32(10000) << 1000 << qint64(100);
    QTest::newRow("500 bytes at 1000 B/s") << quint32(1000) << 500 << qint64(500);
}

void TestFileStream::rateLimitPausesForTheBudget()
{
    QFETCH(quint32, limit);
    QFETCH(int, chunk);
    QFETCH(qint64, budget);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    // The file holds exactly one chunk, so the first read takes everything and the second meets
    // the end of the file.
    QVERIFY(writeFile(path, QByteArray(chunk, 'x')));
    RecordingStream stream(path, QIODevice::ReadOnly, limit, -1);
    QByteArray buffer(chunk, '\0');
    QCOMPARE(stream.read(buffer.data(), chunk), qint64(chunk));
    QCOMPARE(stream.pauses.size(), 1);
    // The pause is the budget less the time the read itself took.
    QVERIFY(stream.pauses.first() <= budget);
    // Leaves the read up to 50 ms of its own: the first row accepts pauses of 51 to 100 ms, the
    // second 451 to 500 ms.
    QVERIFY(stream.pauses.first() > budget - 50);
    QCOMPARE(stream.read(buffer.data(), chunk), qint64(0)); // nothing moved: no pause
    QCOMPARE(stream.pauses.size(), 1);
}

void TestFileStream::abortFailsTheTransfer_data()
{
    QTest::addColumn<bool>("writing");
    QTest::addColumn<QString>("message");
    QTest::newRow("read") << false << QStringLiteral("TOrb_filestream: Read aborted.");
    QTest::newRow("write") << true << QStringLiteral("TOrb_filestream: Write aborted.");
}

void TestFileStream::abortFailsTheTransfer()
{
    QFETCH(bool, writing);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    // Needed by the reading row; in the writing row, opening with WriteOnly empties the file
    // again.
    QVERIFY(writeFile(path, QByteArray(10, 'x')));
    TOrb_filestream stream(path, writing ? QIODevice::WriteOnly : QIODevice::ReadOnly, 0, -1);
    // Asks for the abort at the very first event, so a single call is enough to see it.
    stream.OnProgressAbort = [](const QString&, qint64, qint64, const QString&, bool& abort) { abort = true; };
    char buffer[4] = {'a', 'b', 'c', 'd'};
    const qint64 n = writing ? stream.write(buffer, 4) : stream.read(buffer, 4);
    // An abort has to turn the call into an error, not into a short count. The message tells the
    // two directions apart.
    QCOMPARE(n, qint64(-1));
    QCOMPARE(stream.errorString(), message);
}

void TestFileStream::destroyReportsTheSummary()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(path, QByteArray(10, 'x')));
    QString name;
    // Starts at -1, a value no check below accepts, so a callback that never ran is noticed.
    qint64 position = -1, size = -1, read = -1, written = -1;
    double ms = -1;
    QString id;
    QString streamId;
    {
        // The constructor hands out the id through the last argument. Kept outside the block, it
        // can be compared once the stream is gone.
        TOrb_filestream stream(path, QIODevice::ReadOnly, 0, 99, &streamId);
        stream.OnDestroy = [&](const QString& n, qint64 p, qint64 s, qint64 r, qint64 w, double t, const QString& i) {
            name = n;
            position = p;
            size = s;
            read = r;
            written = w;
            ms = t;
            id = i;
        };
        char buffer[6];
        QCOMPARE(stream.read(buffer, 6), qint64(6));
    }
    QCOMPARE(name, path);
    // Only six of the ten bytes were read, so position and size differ and a mix-up of the two
    // would show.
    QCOMPARE(position, qint64(6));
    QCOMPARE(size, qint64(10)); // the real size, not the forced one
    QCOMPARE(read, qint64(6));
    QCOMPARE(written, qint64(0));
    QVERIFY(ms >= 0);
    QCOMPARE(id, streamId);
}

void TestFileStream::uniqueIdIsHandedOut()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    QVERIFY(writeFile(path, QByteArray(1, 'x')));
    QString id;
    TOrb_filestream stream(path, QIODevice::ReadOnly, 0, -1, &id);
    bool ok = false;
    // The id is text, but has to parse completely as a decimal number; ok turns false otherwise.
    const qint64 value = id.toLongLong(&ok);
    QVERIFY(ok);
    QVERIFY(value >= 0 && value <= 2147483646);
    QCOMPARE(stream.uniqueId(), id);
}

void TestFileStream::missingFileDoesNotOpen()
{
    QTemporaryDir dir;
    // The constructor does not report failure itself: the caller has to ask isOpen(), and
    // errorString() holds the reason.
    TOrb_filestream stream(dir.filePath(QStringLiteral("missing")), QIODevice::ReadOnly, 0, -1);
    QVERIFY(!stream.isOpen());
    QVERIFY(!stream.errorString().isEmpty());
}

// A stream fed by its subclass reads and reports like a file, but cannot
// go back: a second reading from the start is refused with a reason.
void TestFileStream::suppliedBytesGoForwardOnly()
{
    QString summaryName;
    qint64 summarySize = -1;
    {
        SuppliedStream stream("0123456789");
        QVERIFY(stream.isOpen());
        QCOMPARE(stream.size(), qint64(10));
        QList<ProgressCall> calls;
        stream.OnProgress = [&](const QString& name, qint64 position, qint64 size, const QString&) {
            QCOMPARE(name, QStringLiteral("docs/supplied.bin"));
            calls.append({position, size});
        };
        stream.OnDestroy = [&](const QString& name, qint64, qint64 size, qint64, qint64, double, const QString&) {
            summaryName = name;
            summarySize = size;
        };
        QVERIFY(stream.seek(0)); // where it stands: nothing to do
        QCOMPARE(stream.read(6), QByteArray("012345"));
        QVERIFY(!stream.atEnd());
        // Asks for six bytes although four remain; the short result is what brings the stream to
        // its end.
        QCOMPARE(stream.read(6), QByteArray("6789"));
        QVERIFY(stream.atEnd());
        // One event for each read; the seek and the atEnd() calls add none.
        QCOMPARE(calls.size(), 2);
        QCOMPARE(calls.last().position, qint64(10));
        QCOMPARE(calls.last().size, qint64(10));
        // The same call succeeded at position 0. From position 10 it would mean going back, which
        // supplied bytes cannot do.
        QVERIFY(!stream.seek(0));
        QVERIFY(stream.errorString().contains(QStringLiteral("cannot be read again")));
        // A refused seek must leave the position where it was.
        QCOMPARE(stream.pos(), qint64(10));
    }
    QCOMPARE(summaryName, QStringLiteral("docs/supplied.bin"));
    QCOMPARE(summarySize, qint64(10));
}

// The test class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included
// below it.
VELLUM_TEST_MAIN(TestFileStream)
#include "tst_filestream.moc"
