// Endpoint, region and keys are found where the store's own tools find
// them: the environment first, then the profile in ~/.aws/credentials and
// ~/.aws/config.

#include "storage/s3/s3config.h"
#include "testenvironment.h"
#include "testfiles.h"

// Feeds ResolveS3Config a table of environments and profile files and compares the endpoint,
// region, addressing style and keys it settles on. Variables travel in a QProcessEnvironment built
// for the row, not in the process's own environment. The files go under the home directory, which
// the rows share, so a row clears the .aws folder before it writes its own files. A last test
// names a credentials file that does not exist and looks for its path in the error.
class TestAwsProfiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void resolves_data();
    void resolves();
    void namedFileMustBeReadable();
};

void TestAwsProfiles::resolves_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("credentials");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("accessKey");
    QTest::addColumn<QString>("source"); // empty: no keys found
    QTest::addColumn<bool>("virtualHosted");

    // A key source names its file by the full path, so the expected text is built from the home
    // directory at run time.
    const QString home = QDir::homePath();
    // The slash at the end of the endpoint is dropped, and an endpoint given by hand leaves
    // virtualHosted false.
    QTest::newRow("environment only") << QStringList{"AWS_ENDPOINT_URL=http://127.0.0.1:9000/", "AWS_REGION=eu-1",
                                                     "AWS_ACCESS_KEY_ID=AK1", "AWS_SECRET_ACCESS_KEY=s1"}
                                      << QString() << QString() << "http://127.0.0.1:9000"
                                      << "eu-1"
                                      << "AK1"
                                      << "the environment" << false;
    QTest::newRow("default profile files")
        << QStringList() << "[default]\nregion = eu-west-2\nendpoint_url = https://store.example:8443\n"
        << "[default]\naws_access_key_id = AK2\naws_secret_access_key = s2\n"
        << "https://store.example:8443"
        << "eu-west-2"
        << "AK2" << QStringLiteral("profile default in %1/.aws/credentials").arg(home) << false;
    // The config file calls the section "profile team", the credentials file plain "team". Region
    // x and the WRONG keys of the default profile must not leak in. The endpoint sits indented
    // under "s3 =", and addressing_style there turns virtualHosted on.
    QTest::newRow("named profile, s3 block")
        << QStringList{"AWS_PROFILE=team"}
        << "[default]\nregion = x\n[profile team]\nregion = ap-1\ns3 =\n  endpoint_url = http://gw:7480\n"
           "  addressing_style = virtual\n"
        << "[default]\naws_access_key_id = WRONG\naws_secret_access_key = w\n[team]\naws_access_key_id = AK3\n"
           "aws_secret_access_key = s3\n"
        << "http://gw:7480"
        << "ap-1"
        << "AK3" << QStringLiteral("profile team in %1/.aws/credentials").arg(home) << true;
    // Both files hold usable values, and none may win. AWS_ENDPOINT_URL_S3 beats AWS_ENDPOINT_URL,
    // and AWS_DEFAULT_REGION serves because AWS_REGION is not set.
    QTest::newRow("environment over profile")
        << QStringList{"AWS_ENDPOINT_URL_S3=http://s3only:1", "AWS_ENDPOINT_URL=http://general:2",
                       "AWS_DEFAULT_REGION=r9", "AWS_ACCESS_KEY_ID=AK4", "AWS_SECRET_ACCESS_KEY=s4"}
        << "[default]\nregion = ignored\nendpoint_url = http://ignored\n"
        << "[default]\naws_access_key_id = AKX\naws_secret_access_key = sx\n"
        << "http://s3only:1"
        << "r9"
        << "AK4"
        << "the environment" << false;
    // The endpoint is reached by a detour: "services = here" leads to [services here] and its s3
    // block. No region is given, so us-east-1 is expected.
    QTest::newRow("keys in the config file, services section")
        << QStringList{"AWS_PROFILE=ops"}
        << "# shared\n[profile ops]\naws_access_key_id = AK5\naws_secret_access_key = s5\nservices = here\n"
           "[services here]\ns3 =\n  endpoint_url = http://svc:80\n"
        << QString() << "http://svc:80"
        << "us-east-1"
        << "AK5" << QStringLiteral("profile ops in %1/.aws/config").arg(home) << false;
    QTest::newRow("nothing anywhere: AWS itself, no keys")
        << QStringList() << QString() << QString() << "https://s3.us-east-1.amazonaws.com"
        << "us-east-1" << QString() << QString() << true;
    // Half a pair counts as no keys: without the secret, the id alone must end in failure.
    QTest::newRow("only the key id") << QStringList{"AWS_ACCESS_KEY_ID=AK6"} << QString() << QString()
                                     << "https://s3.us-east-1.amazonaws.com"
                                     << "us-east-1" << QString() << QString() << true;
}

void TestAwsProfiles::resolves()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, config);
    QFETCH(QString, credentials);
    QFETCH(QString, endpoint);
    QFETCH(QString, region);
    QFETCH(QString, accessKey);
    QFETCH(QString, source);
    QFETCH(bool, virtualHosted);

    const QString aws = QDir::homePath() + QStringLiteral("/.aws");
    // Without this, a row that has no config or credentials would read the files left by the row
    // before.
    QDir(aws).removeRecursively();
    // An empty column stands for a file that is absent, not for an empty one.
    if (!config.isEmpty())
        QVERIFY(writeFile(aws + QStringLiteral("/config"), config.toUtf8()));
    if (!credentials.isEmpty())
        QVERIFY(writeFile(aws + QStringLiteral("/credentials"), credentials.toUtf8()));
    QProcessEnvironment env;
    // Splits at the first '=' and keeps later ones in the value: "A=b=c" gives A and "b=c".
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));

    S3Config resolved;
    QString error;
    const bool found = ResolveS3Config(resolved, error, env);
    QCOMPARE(found, !source.isEmpty());
    // Checked before looking at found: endpoint, region and addressing are filled in even when
    // there are no keys.
    QCOMPARE(resolved.endpoint, endpoint);
    QCOMPARE(resolved.region, region);
    QCOMPARE(resolved.virtualHosted, virtualHosted);
    if (found) {
        QCOMPARE(resolved.accessKeyId, accessKey);
        QCOMPARE(resolved.keySource, source);
    } else {
        QVERIFY2(error.contains(QLatin1String("AWS_ACCESS_KEY_ID")), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String(".aws/credentials")), qPrintable(error));
    }
}

// No keys are set here, so a plain false would say little; the path in the message shows that the
// unreadable file itself was reported.
void TestAwsProfiles::namedFileMustBeReadable()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("AWS_SHARED_CREDENTIALS_FILE"), QDir::homePath() + QStringLiteral("/nowhere/creds"));
    S3Config resolved;
    QString error;
    QVERIFY(!ResolveS3Config(resolved, error, env));
    QVERIFY2(error.contains(QLatin1String("nowhere/creds")), qPrintable(error));
}

VELLUM_TEST_MAIN(TestAwsProfiles)
#include "tst_awsprofiles.moc"
