// Installer signatures made by the real minisign tool, checked by ours.

#include "minisignkey.h"
#include "testenvironment.h"
#include "testfiles.h"

#include "update/minisign.h"

#include <QFile>

// Needed for the values to travel in a QVariant, as the columns of a test table do.
Q_DECLARE_METATYPE(SignatureCheck)

class TestMinisign : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void verify_data();
    void verify();

private:
    // The verifier is given this key in the rows that pass a key; the other one only signs, for
    // the row that expects OtherKey.
    MinisignKey m_key;
    MinisignKey m_otherKey;
};

void TestMinisign::initTestCase()
{
    QVERIFY(m_key.generate());
    QVERIFY(m_otherKey.generate());
}

// `change` is a keyword that verify() compares by text: a word it does not know changes nothing,
// and the row then behaves like "good".
void TestMinisign::verify_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<SignatureCheck>("expected");
    QTest::newRow("good") << "" << SignatureCheck::Verified;
    QTest::newRow("untrusted comment is not signed") << "untrusted comment" << SignatureCheck::Verified;
    QTest::newRow("file changed after signing") << "file" << SignatureCheck::Mismatch;
    QTest::newRow("file grew by a byte") << "append" << SignatureCheck::Mismatch;
    QTest::newRow("trusted comment changed") << "trusted comment" << SignatureCheck::Mismatch;
    // A minisign signature carries the id of its key, so a foreign key can be told from a changed
    // file.
    QTest::newRow("signed by another key") << "other key" << SignatureCheck::OtherKey;
    // The legacy form signs the file's bytes themselves, the newer one their hash.
    QTest::newRow("legacy unhashed form") << "legacy" << SignatureCheck::Legacy;
    QTest::newRow("signature cut short") << "truncated" << SignatureCheck::BadSignature;
    QTest::newRow("signature not base64") << "garbage" << SignatureCheck::BadSignature;
    QTest::newRow("empty signature") << "empty" << SignatureCheck::BadSignature;
    QTest::newRow("no key configured") << "no key" << SignatureCheck::NoPublicKey;
    QTest::newRow("key line malformed") << "bad key" << SignatureCheck::BadPublicKey;
    QTest::newRow("installer gone") << "missing" << SignatureCheck::FileUnreadable;
    QTest::newRow("asked to stop") << "cancel" << SignatureCheck::Cancelled;
}

void TestMinisign::verify()
{
    QFETCH(QString, change);
    QFETCH(SignatureCheck, expected);

    QTemporaryDir dir;
    const QString installer = dir.filePath(QStringLiteral("VellumInstall.run"));
    QByteArray content("#!/bin/sh\nexit 0\n");
    content.append(QByteArray(100000, '\0')); // more than one read of the hash
    QVERIFY(writeFile(installer, content));
    const MinisignKey& signer = change == QLatin1String("other key") ? m_otherKey : m_key;
    // Signed before anything is changed, so each row spoils just one of file, signature and key
    // while the others still match.
    QVERIFY(signer.sign(installer, QStringLiteral("build 7"), change == QLatin1String("legacy")));
    QByteArray signature = readFile(installer + QStringLiteral(".minisig"));
    QVERIFY(signature.startsWith("untrusted comment: "));
    QString key = m_key.publicKeyLine();

    // The colon is at 17, so the text starts at 19, and "something" is as long as the 9 bytes it
    // replaces: the prefix and the line structure stay. The "garbage" row likewise keeps both
    // comment prefixes, so only the base64 lines are wrong, and "bad key" keeps just the first 20
    // characters of the key line.
    if (change == QLatin1String("untrusted comment"))
        signature.replace(signature.indexOf(':') + 2, 9, "something");
    else if (change == QLatin1String("file"))
        QVERIFY(writeFile(installer, QByteArray(content).replace("exit 0", "exit 1")));
    else if (change == QLatin1String("append"))
        QVERIFY(writeFile(installer, content + 'x'));
    else if (change == QLatin1String("trusted comment"))
        signature.replace("build 7", "build 8");
    else if (change == QLatin1String("truncated"))
        signature.chop(signature.size() / 2);
    else if (change == QLatin1String("garbage"))
        signature = "untrusted comment: x\n%%%%\ntrusted comment: y\n%%%%\n";
    else if (change == QLatin1String("empty"))
        signature.clear();
    else if (change == QLatin1String("no key"))
        key.clear();
    else if (change == QLatin1String("bad key"))
        key = key.left(20);
    else if (change == QLatin1String("missing"))
        QVERIFY(QFile::remove(installer));
    // Requested before the check begins, with file, signature and key all good, so only the flag
    // can lead to Cancelled.
    CancelFlag cancel;
    if (change == QLatin1String("cancel"))
        cancel.request();

    QCOMPARE(VerifyMinisign(installer, signature, key, &cancel), expected);
}

// The main made here sets up the private folders before the application object exists. The moc
// file has to be included because the Q_OBJECT class is declared in a .cpp file.
VELLUM_TEST_MAIN(TestMinisign)
#include "tst_minisign.moc"
