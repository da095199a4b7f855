#include "common/boundedread.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestBoundedRead : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsOrSaysWhy_data();
    void readsOrSaysWhy();
};

void TestBoundedRead::readsOrSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<qint64>("cap");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QByteArray>("data");

    const int none = int(BoundedRead::Failure::None);
    QTest::newRow("small file") << "file" << qint64(100) << none << QByteArray("abc\n");
    QTest::newRow("exactly the cap") << "file" << qint64(4) << none << QByteArray("abc\n");
    QTest::newRow("empty file") << "file" << qint64(0) << none << QByteArray();
    QTest::newRow("one byte over") << "file" << qint64(3) << int(BoundedRead::Failure::TooLarge) << QByteArray();
    QTest::newRow("link to a file") << "link" << qint64(100) << none << QByteArray("abc\n");
    QTest::newRow("missing") << "missing" << qint64(100) << int(BoundedRead::Failure::Missing) << QByteArray();
    QTest::newRow("folder") << "folder" << qint64(100) << int(BoundedRead::Failure::NotRegular) << QByteArray();
    // A pipe without a writer must not hold the reader.
    QTest::newRow("pipe") << "fifo" << qint64(100) << int(BoundedRead::Failure::NotRegular) << QByteArray();
    QTest::newRow("endless device") << "zero" << qint64(1 << 20) << int(BoundedRead::Failure::NotRegular)
                                    << QByteArray();
}

void TestBoundedRead::readsOrSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(qint64, cap);
    QFETCH(int, failure);
    QFETCH(QByteArray, data);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    const QString path = dir.filePath(QStringLiteral("target"));
    QVERIFY(writeFile(file, "abc\n"));
    if (kind == QLatin1String("file"))
        QVERIFY(QFile::copy(file, path));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(file, path));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    if (kind == QLatin1String("file") && data.isEmpty() && failure == int(BoundedRead::Failure::None))
        QVERIFY(writeFile(path, QByteArray()));

    const BoundedRead read = readBounded(path, cap);
    QCOMPARE(int(read.failure), failure);
    QCOMPARE(read.ok(), failure == int(BoundedRead::Failure::None));
    if (read.ok())
        QCOMPARE(read.data, data);
    else
        QVERIFY2(!read.reason.isEmpty(), "a refusal says why");
}

VELLUM_TEST_MAIN(TestBoundedRead)
#include "tst_boundedread.moc"
