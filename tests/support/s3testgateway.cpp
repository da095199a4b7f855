/*
 * Gives tests a bucket of their own on an S3 gateway that is already running. config() reads the
 * endpoint and keys from the file named by VELLUM_S3_GATEWAY_ENV, and makeBucket() creates a
 * bucket under a new name. prepare() does both and exports the settings in between, so that the
 * test process and the programs it starts reach the same gateway. Failures come back as a text in
 * reason, which tests can use to skip.
 */
#include "s3testgateway.h"

#include "common/boundedread.h"
#include "storage/s3/s3client.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QRandomGenerator>

namespace S3TestGateway {

bool config(S3Config& config, QString& reason)
{
    const QString file = qEnvironmentVariable("VELLUM_S3_GATEWAY_ENV");
    if (file.isEmpty()) {
        reason = QStringLiteral("no S3 gateway: run through ctest, or start one with tests/support/s3gateway start "
                                "DIR and set VELLUM_S3_GATEWAY_ENV=DIR/gateway.env");
        return false;
    }
    const BoundedRead read = readBounded(file, 64 * 1024);
    if (!read.ok()) {
        reason = QStringLiteral("no S3 gateway: cannot read ") + file + QStringLiteral(": ") + read.reason;
        return false;
    }
    QHash<QString, QString> values;
    // Takes NAME=value lines, split at the first equals sign so a value may contain more of them.
    // Lines without a name are passed over.
    for (const QByteArray& line : read.data.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    // The file can also say why there is no gateway; that reason is passed on.
    if (values.contains(QStringLiteral("S3_TEST_UNAVAILABLE"))) {
        reason = QStringLiteral("S3 gateway unavailable: ") + values.value(QStringLiteral("S3_TEST_UNAVAILABLE"));
        return false;
    }
    // Starts from defaults, so nothing the caller had in config survives.
    config = S3Config();
    config.endpoint = values.value(QStringLiteral("S3_TEST_ENDPOINT"));
    config.region = values.value(QStringLiteral("S3_TEST_REGION"));
    config.accessKeyId = values.value(QStringLiteral("S3_TEST_ACCESS_KEY"));
    config.secretAccessKey = values.value(QStringLiteral("S3_TEST_SECRET_KEY"));
    config.keySource = QStringLiteral("the test gateway");
    if (config.endpoint.isEmpty() || !config.hasKeys()) {
        reason = QStringLiteral("S3 gateway: ") + file + QStringLiteral(" names no endpoint or keys");
        return false;
    }
    return true;
}

QProcessEnvironment environment(const S3Config& config)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("AWS_ENDPOINT_URL"), config.endpoint);
    env.insert(QStringLiteral("AWS_REGION"), config.region);
    env.insert(QStringLiteral("AWS_ACCESS_KEY_ID"), config.accessKeyId);
    env.insert(QStringLiteral("AWS_SECRET_ACCESS_KEY"), config.secretAccessKey);
    return env;
}

// Changes the environment of the whole process, so call it before starting threads. Child
// processes started later inherit the values.
void exportToThisProcess(const S3Config& config)
{
    qputenv("AWS_ENDPOINT_URL", config.endpoint.toUtf8());
    qputenv("AWS_REGION", config.region.toUtf8());
    qputenv("AWS_ACCESS_KEY_ID", config.accessKeyId.toUtf8());
    qputenv("AWS_SECRET_ACCESS_KEY", config.secretAccessKey.toUtf8());
}

QString makeBucket(const S3Config& config, QString& reason)
{
    // Atomic so that threads get different numbers; no other data depends on the order.
    static QAtomicInt counter;
    // Tests of several runs and processes share the gateway: names never repeat.
    const QString name = QStringLiteral("t%1-%2-%3")
                             .arg(QDateTime::currentMSecsSinceEpoch(), 0, 36)
                             .arg(QRandomGenerator::global()->generate(), 0, 36)
                             .arg(counter.fetchAndAddRelaxed(1));
    S3Client client(config);
    // In S3 a PUT without an object key creates the bucket.
    const S3Result made = client.put(name, QString(), QByteArray());
    if (!made.ok()) {
        reason = made.message;
        return QString();
    }
    return name;
}

bool prepare(S3Config& config, QString& bucket, QString& reason)
{
    // Qualified because the parameter config hides the function of that name.
    if (!S3TestGateway::config(config, reason))
        return false;
    exportToThisProcess(config);
    bucket = makeBucket(config, reason);
    // An empty name is how makeBucket() reports failure; reason is then set.
    return !bucket.isEmpty();
}

} // namespace S3TestGateway
