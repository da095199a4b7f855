// A backup location behaves alike as a folder and as a prefix in a bucket:
// the same calls, run on both, give the same answers, except where the
// store's own rules differ (versions, its trash under ".trash/").

#include "s3testgateway.h"
#include "storage/backupstore.h"
#include "storage/objectstore.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QTemporaryDir>

// The tests share one bucket, made in initTestCase(), and one temporary folder. They stay apart
// because each takes fresh locations from location().
class TestS3Store : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void paths_data();
    void paths();
    void sameAnswers_data();
    void sameAnswers();
    void conditionalWrites();
    void trashKeepsWhatIsDeleted();
    void checkWritableSaysWhatFailed();

private:
    QString location(bool objectStore);

    S3Config m_config;
    QString m_bucket;
    QString m_skip;
    QTemporaryDir m_dir;
};

// The result of prepare() is not checked here: a failure in initTestCase would stop every test.
// Without a gateway m_bucket stays empty and m_skip holds the reason, so the tests that need a
// bucket skip themselves while the path and folder checks still run.
void TestS3Store::initTestCase()
{
    S3TestGateway::prepare(m_config, m_bucket, m_skip);
}

QString TestS3Store::location(bool objectStore)
{
    // Counts over both kinds and all tests, so no location is handed out twice. Only a name is
    // made up here; nothing is created.
    static int n = 0;
    ++n;
    return objectStore ? QStringLiteral("s3://%1/loc%2").arg(m_bucket).arg(n)
                       : m_dir.filePath(QStringLiteral("loc%1").arg(n));
}

void TestS3Store::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("universal");
    QTest::newRow("object") << "s3://team/backup/Tool.hrp"
                            << "s3://team/backup"
                            << "Tool.hrp"
                            << "s3://team/backup/Tool.hrp";
    // With no folder between bucket and object, the folder is the bucket without a trailing slash.
    QTest::newRow("object in the bucket itself") << "s3://team/Tool.hrp"
                                                 << "s3://team"
                                                 << "Tool.hrp"
                                                 << "s3://team/Tool.hrp";
    // folderOf() keeps the spelling it was given, capitals and doubled slashes included. Only
    // universal() lowers the scheme and collapses the slashes.
    QTest::newRow("scheme in capitals, doubled slashes") << "S3://team//backup/Tool/Tool1.zip"
                                                         << "S3://team//backup/Tool"
                                                         << "Tool1.zip"
                                                         << "s3://team/backup/Tool/Tool1.zip";
    QTest::newRow("file") << "/srv/backup/Tool.hrp"
                          << "/srv/backup"
                          << "Tool.hrp"
                          << "/srv/backup/Tool.hrp";
}

void TestS3Store::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, universal);
    QCOMPARE(StorePath::folderOf(path), folder);
    QCOMPARE(StorePath::nameOf(path), name);
    QCOMPARE(StorePath::universal(path), universal);
    // Splitting a universal path and joining it again must give the same path, and making it
    // absolute must not change it.
    QCOMPARE(StorePath::join(StorePath::folderOf(universal), name), universal);
    QCOMPARE(StorePath::absolute(universal), universal);
}

void TestS3Store::sameAnswers_data()
{
    QTest::addColumn<bool>("objectStore");
    QTest::newRow("folder") << false;
    QTest::newRow("object store") << true;
}

// Runs once per row, on a folder and on a prefix in the bucket, with the same expectations for
// both. The steps build on each other: the files written first are what the later reads, listing
// and copy work on.
void TestS3Store::sameAnswers()
{
    QFETCH(bool, objectStore);
    // Only the object store row needs the gateway; the folder row runs without it.
    if (objectStore && m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    const QString root = location(objectStore);
    const std::shared_ptr<BackupStore> store = StoreFor(root);
    QCOMPARE(store->isObjectStore(), objectStore);
    QVERIFY(store->makeFolder(StorePath::join(root, QStringLiteral("Tool"))));

    const QString project = StorePath::join(root, QStringLiteral("Tool.hrp"));
    QVERIFY(!store->stat(project).exists);
    StoreRead read = store->read(project, 1024);
    // A file that is not there is told apart from one that cannot be read or is too large.
    QCOMPARE(int(read.failure), int(BoundedRead::Failure::Missing));

    QString error;
    QCOMPARE(int(store->write(project, "[project]\r\nname=Tool\r\n", StoreCondition::none(), nullptr, &error)),
             int(StoreWrite::Written));
    // These three are there for the listing below: one more match, one hidden file that fits the
    // pattern, and one file in a subfolder.
    QCOMPARE(int(store->write(StorePath::join(root, QStringLiteral("Other.hrp")), "x", StoreCondition::none())),
             int(StoreWrite::Written));
    QCOMPARE(int(store->write(StorePath::join(root, QStringLiteral(".hidden.hrp")), "x", StoreCondition::none())),
             int(StoreWrite::Written));
    QCOMPARE(int(store->write(StorePath::join(root, QStringLiteral("Tool/Tool1.zip")), "zip", StoreCondition::none())),
             int(StoreWrite::Written));

    const StoreEntry entry = store->stat(project);
    QVERIFY(entry.exists);
    QVERIFY(!entry.isFolder);
    // Both lines of the content are 11 bytes with their line ends, 22 in all; a store that changed
    // the line ends would give another size.
    QCOMPARE(entry.size, qint64(22));
    QCOMPARE(entry.name, QStringLiteral("Tool.hrp"));
    QVERIFY(entry.modified.isValid());
    QVERIFY(store->stat(StorePath::join(root, QStringLiteral("Tool"))).isFolder);

    read = store->read(project, 1024);
    QVERIFY2(read.ok(), qPrintable(read.reason));
    QCOMPARE(read.data, QByteArray("[project]\r\nname=Tool\r\n"));
    // The limit of 10 is below the 22 bytes stored. The read must fail and not hand back the first
    // 10 bytes as if they were the file.
    read = store->read(project, 10);
    QCOMPARE(int(read.failure), int(BoundedRead::Failure::TooLarge));

    QVector<StoreEntry> entries;
    // The pattern is in capitals although the names are not, so matching must ignore case. The
    // hidden file and the subfolder must not appear.
    QVERIFY(store->list(root, QStringLiteral("*.HRP"), entries, &error));
    QStringList names;
    for (const StoreEntry& e : entries)
        names << e.name;
    // The order of a listing is not part of what is compared.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("Other.hrp"), QStringLiteral("Tool.hrp")}));
    // Listing a folder that does not exist succeeds and finds nothing. entries still holds the two
    // files from before, so the call must also clear it.
    QVERIFY(store->list(StorePath::join(root, QStringLiteral("none")), QStringLiteral("*"), entries, &error));
    QVERIFY(entries.isEmpty());

    const QString backup = project + QStringLiteral(".bak");
    QVERIFY2(store->copy(project, backup, &error), qPrintable(error));
    QCOMPARE(store->read(backup, 1024).data, QByteArray("[project]\r\nname=Tool\r\n"));
    QVERIFY(store->remove(backup, &error));
    QVERIFY(!store->stat(backup).exists);
    QVERIFY2(store->remove(backup, &error), "removing what is gone succeeds");
}

// Follows the version through a series of saves. The first "absent" write lands and the second
// loses, as the object now exists. A write matching the first version lands and changes the
// version, so a second write matching the first version loses.
void TestS3Store::conditionalWrites()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    const QString path = StorePath::join(location(true), QStringLiteral("P.hrp"));
    const std::shared_ptr<BackupStore> store = StoreFor(path);
    QString first;
    QCOMPARE(int(store->write(path, "1", StoreCondition::absent(), &first)), int(StoreWrite::Written));
    QCOMPARE(int(store->write(path, "2", StoreCondition::absent())), int(StoreWrite::Lost));
    QString second;
    QCOMPARE(int(store->write(path, "2", StoreCondition::matching(first), &second)), int(StoreWrite::Written));
    QCOMPARE(int(store->write(path, "3", StoreCondition::matching(first))), int(StoreWrite::Lost));
    const StoreRead read = store->read(path, 100);
    // Content "2" shows that neither lost write changed the object. The version a write hands back
    // must equal the one read() and stat() give, or a later conditional write could not build on
    // either.
    QCOMPARE(read.data, QByteArray("2"));
    QCOMPARE(read.version, second);
    QCOMPARE(store->stat(path).version, second);
}

// Deletes two different contents under one name and checks that both can still be read, then
// brings the second one back.
void TestS3Store::trashKeepsWhatIsDeleted()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    const QString root = location(true);
    const QString archive = StorePath::join(root, QStringLiteral("Tool/Tool1.zip"));
    const std::shared_ptr<BackupStore> store = StoreFor(archive);
    // The trash lies at the root of the location, beside the project's folder, and keeps the path
    // below that root.
    QCOMPARE(ObjectStore::trashPathFor(archive), StorePath::join(root, QStringLiteral(".trash/Tool/Tool1.zip")));
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
        QVERIFY(store->write(archive, content, StoreCondition::none()) == StoreWrite::Written);
        QString landed;
        QString error;
        QVERIFY2(store->moveToTrash(archive, &landed, &error), qPrintable(error));
        QVERIFY(!store->stat(archive).exists);
        // landed is where the copy really went. It differs from trashPathFor() the second time,
        // when that name is taken and ".2" is added.
        QCOMPARE(store->read(landed, 100).data, content);
    }
    // Deleted twice under one name: both copies are kept.
    QCOMPARE(store->read(StorePath::join(root, QStringLiteral(".trash/Tool/Tool1.zip")), 100).data,
             QByteArray("first"));
    QCOMPARE(store->read(StorePath::join(root, QStringLiteral(".trash/Tool/Tool1.zip.2")), 100).data,
             QByteArray("second"));
    QString error;
    // The archive's own name is free at this point, since the loop has just moved it away.
    QVERIFY2(store->restoreFromTrash(StorePath::join(root, QStringLiteral(".trash/Tool/Tool1.zip.2")), archive, &error),
             qPrintable(error));
    QCOMPARE(store->read(archive, 100).data, QByteArray("second"));
}

void TestS3Store::checkWritableSaysWhatFailed()
{
    if (m_bucket.isEmpty())
        QSKIP(qPrintable(m_skip));
    QString why;
    QVERIFY2(StoreFor(location(true))->checkWritable(location(true), &why), qPrintable(why));
    QVERIFY(!StoreFor(QStringLiteral("s3://no-such-bucket-3/x"))
                 ->checkWritable(QStringLiteral("s3://no-such-bucket-3/x"), &why));
    // The message must name the bucket and carry the S3 error code, so that a user can tell a
    // wrong bucket name from other failures.
    QVERIFY2(why.contains(QLatin1String("no-such-bucket-3")) && why.contains(QLatin1String("NoSuchBucket")),
             qPrintable(why));
    // The parent folder exists, but the missing folder itself must be reported and not taken as
    // writable.
    QVERIFY(!StoreFor(m_dir.path())->checkWritable(m_dir.filePath(QStringLiteral("missing")), &why));
    QVERIFY(!why.isEmpty());
}

VELLUM_TEST_MAIN(TestS3Store)
#include "tst_s3store.moc"
