// The archive component reads archives in a bucket as it reads files:
// listing, extracting, one entry into memory, verifying. A listing costs
// the end of the archive and its central directory, not the archive.

#include "common/zip/zipcomponent.h"
#include "common/zip/zipsource.h"
#include "common/zip/zipverify.h"
#include "platform/nativefile.h"
#include "s3testgateway.h"
#include "storage/objectstore.h"
#include "storage/s3/s3archivesource.h"
#include "storage/s3/s3client.h"
#include "storage/s3/s3spoolupload.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Files of mixed sizes in a few folders, one of them too large to be read whole.
bool makeTree(const QString& root, int files)
{
    // A fixed seed gives the same tree on each run, so a failure can be repeated.
    QRandomGenerator random(11);
    for (int i = 0; i < files; ++i) {
        // File 0 takes 20 MiB; the others get 0 to 3999 bytes, since bounded() leaves out its
        // upper limit, so an empty file is possible.
        const int size = i == 0 ? 20 * 1024 * 1024 : int(random.bounded(4000));
        QByteArray data(size, Qt::Uninitialized);
        // Positions divisible by 7 get a random byte, the rest run through the letters a to w: k =
        // 7 is random, k = 8 gives 'i'. The data shrinks when packed, but not to next to nothing.
        for (qsizetype k = 0; k < data.size(); ++k)
            data[k] = char(k % 7 == 0 ? random.bounded(256) : 'a' + (k % 23));
        // The remainder by 9 spreads the files over d0 to d8. File 10 lands in d1, which is where
        // listExtractAndVerify() looks for it.
        if (!writeFile(root + QStringLiteral("/d%1/f%2.txt").arg(i % 9).arg(i), data))
            return false;
    }
    return true;
}

// Compares the files by content and relative path, so empty folders do not count. After a mismatch
// `why` names the file of `a` that differs; otherwise it holds the two counts, also when the trees
// are the same.
bool sameTrees(const QString& a, const QString& b, QString& why)
{
    QStringList files;
    QDirIterator it(a, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(a).relativeFilePath(it.next());
    for (const QString& f : files) {
        if (readFile(a + u'/' + f) != readFile(b + u'/' + f)) {
            why = f;
            return false;
        }
    }
    // The loop above started from the files of `a`, so it cannot see a file that exists only in
    // `b`; comparing the counts does.
    QDirIterator other(b, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (other.hasNext()) {
        other.next();
        ++count;
    }
    why = QStringLiteral("%1 files against %2").arg(files.size()).arg(count);
    return count == files.size();
}

} // namespace

// Tests that share one bucket, so they keep out of each other's way by using different object
// keys; team/Tool/none.zip in particular must stay unwritten. Without a bucket they skip
// themselves instead of failing.
class TestS3Archives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listExtractAndVerify();
    void missingAndDamagedArchives();
    void replacedWhileReadIsRefused();
    void uploadWhileCompressing_data();
    void uploadWhileCompressing();
    void failedUploadFailsTheAdd();
    void spoolKeepsOnlyWhatIsNotSent_data();
    void spoolKeepsOnlyWhatIsNotSent();

private:
    S3Config m_config;
    // Empty when initTestCase() got no bucket; m_skip then holds the reason that the tests pass to
    // QSKIP.
    QString m_bucket;
    QString m_skip;
};

void TestS3Archives::initTestCase()
{
    RegisterObjectStoreArchives();
    S3TestGateway::prepare(m_config, m_bucket, m_skip);
}

// Packs a tree locally, puts the same bytes into the bucket and uses the local archive as the
// yardstick: count, order, names and sizes must agree, then the extracted files must match the
// tree they came from.
void TestS3Archives::listExtractAndVerify()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    // 3000 entries at 46 fixed bytes apiece make a central directory of at least 138,000 bytes,
    // names not counted, so the listing has real work to do.
    QVERIFY(makeTree(source, 3000));
    ZipComponent zip;
    zip.ZipFileName = dir.filePath(QStringLiteral("Tool1.0.zip"));
    zip.RootDir = source;
    zip.ZipComment = QStringLiteral("comment");
    QCOMPARE(zip.Add(), int(ZipOk));
    S3Client client(m_config);
    const QByteArray bytes = readFile(zip.ZipFileName);
    QVERIFY(client.put(m_bucket, QStringLiteral("team/Tool/Tool1.0.zip"), bytes).ok());
    const QString remote = QStringLiteral("s3://%1/team/Tool/Tool1.0.zip").arg(m_bucket);

    ZipComponent local;
    local.ZipFileName = zip.ZipFileName;
    QCOMPARE(local.List(), int(ZipOk));

    // A listing: the archive's end (with the end record), then its central directory.
    ZipComponent fromStore;
    fromStore.ZipFileName = remote;
    // The counter is a running total, so only the difference across the call tells what the call
    // cost.
    const qint64 before = ObjectStoreArchiveRequests();
    QCOMPARE(fromStore.List(), int(ZipOk));
    const qint64 requests = ObjectStoreArchiveRequests() - before;
    QVERIFY2(requests <= 3, qPrintable(QString::number(requests)));
    QCOMPARE(fromStore.Count(), local.Count());
    QCOMPARE(fromStore.ArchiveComment(), QStringLiteral("comment"));
    QCOMPARE(fromStore.ZipFileSize(), qint64(bytes.size()));
    // Entries are compared index by index, so the order of the remote listing has to match as
    // well.
    for (int i = 0; i < local.Count(); ++i) {
        QCOMPARE(fromStore.DirEntry(i).FileName, local.DirEntry(i).FileName);
        QCOMPARE(fromStore.DirEntry(i).UncompressedSize, local.DirEntry(i).UncompressedSize);
    }

    // The whole revision, by several threads sharing what they read.
    const QString target = dir.filePath(QStringLiteral("out"));
    fromStore.FSpecArgs = QStringLiteral("*.*");
    fromStore.ExtrBaseDir = target;
    // sameTrees() goes by relative path, so the extraction has to recreate the folders d0 to d8
    // under the target.
    fromStore.ExtrOptions = ZipExtrOption::DirNames | ZipExtrOption::Overwrite | ZipExtrOption::ForceDirs;
    const qint64 beforeExtract = ObjectStoreArchiveRequests();
    QCOMPARE(fromStore.Extract(), int(ZipOk));
    // Taken before anything else reads from the store. For an archive of 10 MiB the limit below is
    // 5 + 2 + 64 = 71 requests; the 2 makes room for the partial block that the integer division
    // drops.
    const qint64 blocks = ObjectStoreArchiveRequests() - beforeExtract;
    // Each 2 MiB of the archive once, and an open per thread.
    QVERIFY2(blocks <= bytes.size() / (2 << 20) + 2 + 64, qPrintable(QString::number(blocks)));
    QString why;
    QVERIFY2(sameTrees(source, target, why), qPrintable(why));

    // One entry into memory.
    fromStore.FSpecArgs.clear();
    // The component still carries the settings of the extraction, so the pattern is cleared above
    // and an exact name takes its place.
    fromStore.FSpecNames = {QStringLiteral("d1/f10.txt")};
    QByteArray entry;
    // The callback appends, so it makes no difference whether the entry arrives in one piece or in
    // several.
    QCOMPARE(fromStore.ExtractData([&entry](const char* data, qint64 size) {
        entry.append(data, size);
        return true;
    }),
             int(ZipOk));
    QCOMPARE(entry, readFile(source + QStringLiteral("/d1/f10.txt")));

    // Verifying starts from the name alone and shares nothing with fromStore, so it opens the
    // remote archive afresh.
    const ZipVerifyResult verified = VerifyZipArchive(remote);
    QVERIFY2(verified.ok(), qPrintable(verified.error));
    QCOMPARE(verified.entries, local.Count());
}

// Three unusable archives give the same code, ZipErrOpen, so the message has to tell them apart. A
// fourth opens well but holds one damaged entry, which is left to the verification to find.
void TestS3Archives::missingAndDamagedArchives()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    ZipComponent zip;
    zip.ZipFileName = QStringLiteral("s3://%1/team/Tool/none.zip").arg(m_bucket);
    QCOMPARE(zip.List(), int(ZipErrOpen));
    QVERIFY2(zip.ErrMessage().contains(QLatin1String("does not exist")), qPrintable(zip.ErrMessage()));

    // Here the bucket is missing, not just the key, and the store's own error code has to reach
    // the user.
    zip.ZipFileName = QStringLiteral("s3://no-such-bucket-7/Tool.zip");
    QCOMPARE(zip.List(), int(ZipErrOpen));
    QVERIFY2(zip.ErrMessage().contains(QLatin1String("NoSuchBucket")), qPrintable(zip.ErrMessage()));

    S3Client client(m_config);
    // The object exists and can be read, but 5000 times 'x' contains no end record, so it cannot
    // be taken for an archive.
    QVERIFY(client.put(m_bucket, QStringLiteral("team/notzip.zip"), QByteArray(5000, 'x')).ok());
    zip.ZipFileName = QStringLiteral("s3://%1/team/notzip.zip").arg(m_bucket);
    QCOMPARE(zip.List(), int(ZipErrOpen));
    QVERIFY2(zip.ErrMessage().contains(QLatin1String("Cannot open archive")), qPrintable(zip.ErrMessage()));

    // One byte of an entry's data changed: verify names that entry.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("src/a.txt")), QByteArray(50000, 'a')));
    // Random bytes hardly shrink, so b.txt still takes up about 50,000 bytes in the archive. The
    // offset used for the damage below relies on that.
    QByteArray noise(50000, Qt::Uninitialized);
    QRandomGenerator random(5);
    for (char& c : noise)
        c = char(random.bounded(256));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("src/b.txt")), noise));
    ZipComponent local;
    local.ZipFileName = dir.filePath(QStringLiteral("x.zip"));
    local.RootDir = dir.filePath(QStringLiteral("src"));
    QCOMPARE(local.Add(), int(ZipOk));
    QByteArray bytes = readFile(local.ZipFileName);
    // The first match is the name in the entry's local header, which comes before the central
    // directory. 1000 bytes further on lies well inside the packed data, so the headers stay whole
    // and the archive still opens.
    const qsizetype at = bytes.indexOf("b.txt") + 1000;
    // XOR with a value other than zero changes the byte whatever it was, so the damage cannot turn
    // out to be none.
    bytes[at] = char(bytes[at] ^ 0x55);
    QVERIFY(client.put(m_bucket, QStringLiteral("team/damaged.zip"), bytes).ok());
    const ZipVerifyResult verified = VerifyZipArchive(QStringLiteral("s3://%1/team/damaged.zip").arg(m_bucket));
    QVERIFY(!verified.ok());
    // Exactly one problem: a.txt, in the same archive, must still pass.
    QCOMPARE(verified.problems.size(), 1);
    QCOMPARE(verified.problems[0].entry, QStringLiteral("b.txt"));
}

void TestS3Archives::replacedWhileReadIsRefused()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    S3Client client(m_config);
    // At 6 MiB, offset 3 MiB lies in another 2 MiB block than offset 0, so the second read below
    // cannot be served from what the first one fetched. The content need not be an archive, as the
    // test reads plain bytes.
    QByteArray first(6 * 1024 * 1024, 'a');
    QVERIFY(client.put(m_bucket, QStringLiteral("team/moving.zip"), first).ok());
    QString error;
    const std::unique_ptr<ZipSource> source =
        OpenZipSource(QStringLiteral("s3://%1/team/moving.zip").arg(m_bucket), error);
    QVERIFY2(source, qPrintable(error));
    char buffer[16];
    // This read happens while the first object is still in place, so the source has begun on it
    // before it is replaced.
    QCOMPARE(source->readAt(0, buffer, 16), qint64(16));
    // The same size as the first object, so the length cannot give the replacement away.
    QByteArray second(6 * 1024 * 1024, 'b');
    QVERIFY(client.put(m_bucket, QStringLiteral("team/moving.zip"), second).ok());
    // A block not read yet comes from the new object: refused, not mixed in.
    QCOMPARE(source->readAt(3 * 1024 * 1024, buffer, 16), qint64(-1));
    QVERIFY2(source->errorString().contains(QLatin1String("replaced")), qPrintable(source->errorString()));
}

void TestS3Archives::uploadWhileCompressing_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<bool>("throughTap"); // false: put together without libzip, sent afterwards
    // 40 files of 1 MiB that do not shrink make about 40 MiB, which is some eight parts of 5 MiB.
    QTest::newRow("several parts") << 40 << 1024 * 1024 << true;
    // 30 files of 1000 bytes stay far below one part.
    QTest::newRow("one short part") << 30 << 1000 << true;
    QTest::newRow("empty folder") << 0 << 0 << false;
}

// The object that arrives is byte for byte the archive written locally.
void TestS3Archives::uploadWhileCompressing()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(int, files);
    QFETCH(int, fileSize);
    QFETCH(bool, throughTap);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source"));
    QVERIFY(QDir().mkpath(source));
    QRandomGenerator random(quint32(files) + 1);
    for (int i = 0; i < files; ++i) {
        QByteArray data(fileSize, Qt::Uninitialized);
        // Random content keeps the archive about as large as its files; data that packs well could
        // shrink the first row to a single part.
        for (char& c : data)
            c = char(random.bounded(256));
        QVERIFY(writeFile(source + QStringLiteral("/f%1.bin").arg(i), data));
    }
    const QString target = QStringLiteral("s3://%1/team/Tool/Up%2.zip").arg(m_bucket, QString::number(files));
    // Declared before the component that gets a pointer to it, so it is still alive when the
    // component is destroyed.
    S3SpoolUpload upload(ObjectStore::forPath(target), target, {{QStringLiteral("writer"), QStringLiteral("me")}});
    // 5 MiB is the smallest size S3 accepts for a part other than the last.
    upload.setParts(5 << 20, 3);
    ZipComponent zip;
    zip.ZipFileName = dir.filePath(QStringLiteral("spool.zip"));
    zip.RootDir = source;
    zip.OutputTap = &upload;
    QCOMPARE(zip.Add(), int(ZipOk));
    // Shows which way the bytes went: Add() starts the upload through the tap when there are
    // files, and leaves it alone for the empty folder.
    QCOMPARE(upload.begun(), throughTap);
    QString error;
    // Nothing has been sent yet in this case, so the finished local file is uploaded in a step of
    // its own.
    if (!upload.begun())
        QVERIFY2(upload.uploadFile(zip.ZipFileName, error), qPrintable(error));
    QVERIFY(!upload.etag().isEmpty());

    S3Client client(m_config);
    QByteArray back;
    S3ObjectInfo info;
    const S3Path where = ParseS3Path(target);
    QVERIFY(client.get(where.bucket, where.key, 1 << 30, back, &info).ok());
    if (throughTap) {
        // Sent while written: the local file was only the way there.
        QVERIFY(!QFileInfo::exists(zip.ZipFileName));
        // The spool file is gone by now, yet the component must still report the size of the
        // archive it wrote.
        QCOMPARE(zip.ZipFileSize(), qint64(back.size()));
    } else {
        QVERIFY2(back == readFile(zip.ZipFileName), "the object is the archive written here");
    }
    QCOMPARE(info.etag, upload.etag());
    QCOMPARE(info.metadata.value(QStringLiteral("writer")), QStringLiteral("me"));
    const ZipVerifyResult verified = VerifyZipArchive(target);
    QVERIFY2(verified.ok(), qPrintable(verified.error));
    // For the empty folder this means that an archive with no entries verifies as good with a
    // count of 0.
    QCOMPARE(verified.entries, files);
}

// Nowhere to send it: the add fails with the store's words, and no object
// and no unfinished upload are left.
void TestS3Archives::failedUploadFailsTheAdd()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("source/a.txt")), QByteArray(1000, 'a')));
    const QString target = QStringLiteral("s3://no-such-bucket-9/team/Tool/Tool1.zip");
    // Building the upload for a bucket that does not exist is not where the failure is looked for;
    // it has to surface from Add().
    S3SpoolUpload upload(ObjectStore::forPath(target), target, {});
    ZipComponent zip;
    zip.ZipFileName = dir.filePath(QStringLiteral("spool.zip"));
    zip.RootDir = dir.filePath(QStringLiteral("source"));
    zip.OutputTap = &upload;
    // The local disk could take the archive, but an upload that fails counts as a failed write of
    // the archive.
    QCOMPARE(zip.Add(), int(ZipErrWrite));
    QVERIFY2(zip.ErrMessage().contains(QLatin1String("no-such-bucket-9")), qPrintable(zip.ErrMessage()));
    QVERIFY2(!QFileInfo::exists(zip.ZipFileName), "a failed upload leaves no archive that counts");
}

void TestS3Archives::spoolKeepsOnlyWhatIsNotSent_data()
{
    QTest::addColumn<bool>("throughTap");
    QTest::newRow("written as it is sent") << true;
    QTest::newRow("a finished file") << false;
}

// Sent while written, the spool gives back each part's space once the part
// is up (a large archive never needs its whole size twice); a finished file
// sent as it is stays whole. The object is the bytes written either way.
void TestS3Archives::spoolKeepsOnlyWhatIsNotSent()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    QFETCH(bool, throughTap);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("spool.zip"));
    QRandomGenerator random(7);
    // Two parts of 5 MiB and a last one of 2 MiB and 777 bytes, so the end falls on no round
    // boundary.
    QByteArray data(12 * 1024 * 1024 + 777, Qt::Uninitialized);
    for (char& c : data)
        c = char(random.bounded(256));
    QVERIFY(writeFile(path, data));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Measures the space the file takes on disk, not its length: st_blocks counts units of 512
    // bytes whatever the block size of the file system. Gives -1 when fstat fails.
    const auto allocated = [&file] {
        struct stat info
        {
        };
        return ::fstat(file.handle(), &info) == 0 ? qint64(info.st_blocks) * 512 : qint64(-1);
    };
    // The file must take up its full space at first, or a small figure after the upload would
    // prove nothing.
    QVERIFY(allocated() >= data.size());

    const QString target = QStringLiteral("s3://%1/team/Tool/Spooled%2.zip").arg(m_bucket).arg(int(throughTap));
    S3SpoolUpload upload(ObjectStore::forPath(target), target, {});
    upload.setParts(5 << 20, 2);
    QString error;
    if (throughTap) {
        {
            // A file system that cannot give space back keeps the spool whole: nothing to see there.
            QFile probe(dir.filePath(QStringLiteral("probe")));
            QVERIFY(probe.open(QIODevice::ReadWrite));
            // The probe lies in the same folder as the spool, hence on the same file system. Its
            // bytes are flushed so that there is real space to free.
            QVERIFY(probe.write(QByteArray(8192, 'p')) == 8192 && probe.flush());
            if (!NativeReleaseRange(probe.handle(), 0, 4096))
                QSKIP("this file system cannot free part of a file");
        }
        // These calls play the part of the archive writer: the upload begins on the open
        // descriptor, hears how many bytes are in place, then finishes with the final length. The
        // file stays open throughout.
        upload.begin(file.handle());
        upload.settled(data.size());
        QVERIFY2(upload.finish(data.size(), error), qPrintable(error));
        // Giving back space leaves the length as it was; only the blocks behind it are gone.
        QCOMPARE(file.size(), qint64(data.size()));
        QVERIFY2(allocated() < 1024 * 1024, qPrintable(QString::number(allocated())));
    } else {
        file.close();
        QVERIFY2(upload.uploadFile(path, error), qPrintable(error));
        QVERIFY2(readFile(path) == data, "a file sent as it is stays as it is");
    }
    S3Client client(m_config);
    QByteArray back;
    const S3Path where = ParseS3Path(target);
    QVERIFY(client.get(where.bucket, where.key, 1 << 30, back).ok());
    QVERIFY2(back == data, "the object is the bytes written");
}

VELLUM_TEST_MAIN(TestS3Archives)
#include "tst_s3archives.moc"
