// The S3 client against a real Ceph gateway on loopback (and, for what a
// healthy store never does, a scripted one): signed requests with awkward
// keys, conditional writes that really exclude each other, ranged reads,
// parallel multipart uploads, server-side copies, listings over several
// pages, and failures that say what happened without a key in sight.

#include "s3testgateway.h"
#include "scriptedhttpserver.h"
#include "storage/s3/s3client.h"
#include "testenvironment.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// Sends real requests through S3Client and checks both the answers and what the store holds
// afterwards. Tests of ordinary behaviour work in a bucket from S3TestGateway::makeBucket, while
// those for retries, time-outs and cancelling talk to a ScriptedHttpServer, whose count of
// connections shows how many attempts were made. The helpers ahead of the tests supply repeatable
// random bytes, a source that copies a part out of memory, shorter time-outs for the length of a
// test, and a configuration that points at a scripted server.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray data(size, Qt::Uninitialized);
    for (char& c : data)
        c = char(random.bounded(256));
    return data;
}

// A part's bytes from `data`, read as they are sent.
S3Client::Source sourceOf(const QByteArray& data, qint64 from)
{
    // The array is captured by reference and must outlive the source. Offsets count from the start
    // of the part: with `from` at 5,242,880, offset 0 reads that byte of the array. Nothing checks
    // the end, so the size given to uploadPart must fit what is left of the array.
    return [&data, from](qint64 offset, char* into, qint64 size) {
        std::memcpy(into, data.constData() + from + offset, size_t(size));
        return true;
    };
}

// Short time-outs for the failure tests, the usual ones afterwards.
class QuickTimeouts
{
public:
    // The time-outs are static in S3Client, so the old values are saved before the new ones are
    // set, and the object has to be made ahead of the requests it is meant for.
    QuickTimeouts()
        : m_saved(S3Client::timeouts())
    {
        S3Timeouts t;
        t.connectMs = 1000;
        // deadAndSilentEndpointsTimeOut() derives its limits from this value: two attempts take
        // about 3000 ms.
        t.requestMs = 1500;
        t.stallSeconds = 2;
        // Several attempts in a row are part of these tests, so the pause between them is kept to
        // a fraction of a second.
        t.retryPauseMs = 20;
        S3Client::setTimeouts(t);
    }
    // A failed QVERIFY returns from the test function early; restoring in the destructor keeps the
    // short time-outs from reaching later tests even then.
    ~QuickTimeouts() { S3Client::setTimeouts(m_saved); }

private:
    S3Timeouts m_saved;
};

// Leaves maxAttempts at its default, so a test that counts on a certain number of attempts sets it
// itself.
S3Config scriptedConfig(const ScriptedHttpServer& server)
{
    S3Config config;
    config.endpoint = QString::fromLatin1(server.endpoint());
    config.region = QStringLiteral("us-east-1");
    // The scripted server does not look at signatures, so made-up keys will do.
    config.accessKeyId = QStringLiteral("AKIDSCRIPTED7");
    config.secretAccessKey = QStringLiteral("scripted-secret-9f8e");
    config.keySource = QStringLiteral("the test");
    return config;
}

} // namespace

// The class has no members: each test builds its own clients and its own bucket or server, so a
// test can be run alone.
class TestS3Client : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTripWithAwkwardKeys_data();
    void roundTripWithAwkwardKeys();
    void conditionalWrites();
    void racingWritesHaveOneWinner();
    void rangedReads();
    void multipartUploadInParallel();
    void copyListAndRemove();
    void failuresNameTheBucketNotTheKeys();
    void retriesServerErrorsAndResets();
    void partsAreReadAgainForAnotherAttempt();
    void deadAndSilentEndpointsTimeOut();
    void cancelStopsAWaitingRequest();
};

void TestS3Client::roundTripWithAwkwardKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("Tool.hrp");
    QTest::newRow("folders") << QStringLiteral("team/Tool/Tool1.0.zip");
    // In a query a bare '+' can be read as a blank, so the two must be encoded differently to stay
    // apart.
    QTest::newRow("blank and plus") << QStringLiteral("team/My Tool/My Tool 1+2.zip");
    // Left as they are, '?' would end the path and '#' would start a fragment, and the key would
    // be cut short.
    QTest::newRow("query characters") << QStringLiteral("a&b=c?d#e;f,g.hrp");
    // Such characters are encoded byte by byte from UTF-8: 'ü' becomes %C3%BC.
    QTest::newRow("non-ASCII") << QStringLiteral("Büro/Überblick €.hrp");
    // The key holds the three characters %20, not a blank, so they have to travel as %2520. The
    // tilde is left unencoded in a signature.
    QTest::newRow("percent and tilde") << QStringLiteral("100%/~tmp/a%20b");
}

// Every request is signed over its encoded path and query; a key the
// signature encodes differently from the request would be refused.
void TestS3Client::roundTripWithAwkwardKeys()
{
    S3_TEST_GATEWAY(config);
    QFETCH(QString, key);
    QString reason;
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    S3Client client(config);
    const QByteArray data = randomBytes(3000, 1);
    QString etag;
    // The metadata value has a non-ASCII letter, a blank and a slash, so it must survive the trip
    // through a header just as the key survives the path.
    S3Result result = client.put(bucket, key, data, S3Condition::none(),
                                 {{QStringLiteral("writer"), QStringLiteral("ä b/c")}}, &etag);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY(!etag.isEmpty());

    QByteArray back;
    S3ObjectInfo info;
    result = client.get(bucket, key, 1 << 20, back, &info);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(back, data);
    // put() and get() must report the ETag in the same form, since callers hand the one they read
    // back to S3Condition::ifMatch().
    QCOMPARE(info.etag, etag);
    QCOMPARE(info.size, qint64(data.size()));
    QCOMPARE(info.metadata.value(QStringLiteral("writer")), QStringLiteral("ä b/c"));
    QVERIFY(info.lastModified.isValid());
    // The store's clock, read from its answer: ages are measured on it.
    QVERIFY(client.serverTime().isValid());
    // Both times come from the store, so the clock of the machine that runs the test plays no
    // part.
    QVERIFY(qAbs(client.serverTime().secsTo(info.lastModified)) < 60);

    QVector<S3ListedObject> listed;
    // Dropping three characters makes a real prefix that still carries the awkward ones, now in
    // the query: "100%/~tmp/a%20b" becomes "100%/~tmp/a%", with a bare percent sign at its end.
    const QString prefix = key.left(key.size() - 3);
    result = client.list(bucket, prefix, QString(), listed);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0].key, key);
    QCOMPARE(listed[0].etag, etag);
    QVERIFY(listed[0].lastModified.isValid());
}

// Builds up one object step by step: created when absent, refused when present, replaced with the
// current ETag, refused with the old one. The last read shows that the refused writes changed
// nothing.
void TestS3Client::conditionalWrites()
{
    S3_TEST_GATEWAY(config);
    QString reason;
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    S3Client client(config);
    const QString key = QStringLiteral("P/Tool.hrp");

    QString first;
    S3Result result = client.put(bucket, key, "one", S3Condition::ifAbsent(), {}, &first);
    QVERIFY2(result.ok(), qPrintable(result.message));
    result = client.put(bucket, key, "two", S3Condition::ifAbsent());
    QVERIFY2(result.preconditionFailed(), qPrintable(result.message));

    QString second;
    result = client.put(bucket, key, "two", S3Condition::ifMatch(first), {}, &second);
    QVERIFY2(result.ok(), qPrintable(result.message));
    // If the ETag stayed the same, the write below would not be using a stale one.
    QVERIFY(second != first);
    // The ETag this copy read is stale now: the write must not happen.
    result = client.put(bucket, key, "three", S3Condition::ifMatch(first));
    QVERIFY2(result.preconditionFailed(), qPrintable(result.message));
    // There is no object to match against; both a failed condition and "not found" are accepted as
    // the store's answer.
    result = client.put(bucket, QStringLiteral("P/missing.hrp"), "x", S3Condition::ifMatch(first));
    QVERIFY2(result.preconditionFailed() || result.notFound(), qPrintable(result.message));

    QByteArray now;
    QVERIFY(client.get(bucket, key, 1024, now).ok());
    QCOMPARE(now, QByteArray("two"));
}

// Two writers that both read the same ETag: the store lets exactly one of
// them write (it may tell the other so with 412 or, Ceph's way, with 500).
void TestS3Client::racingWritesHaveOneWinner()
{
    S3_TEST_GATEWAY(config);
    QString reason;
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    const QString key = QStringLiteral("race.hrp");
    // Used between the races, by the main thread; the two writers have clients of their own.
    S3Client setup(config);
    QString etag;
    QVERIFY(setup.put(bucket, key, "start", S3Condition::none(), {}, &etag).ok());

    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        // Holds both writers back until each has its client ready, so that the two requests start
        // as close together as possible and the time spent on setting up does not decide the race.
        std::atomic<int> ready{0};
        S3Result results[2];
        QString etags[2];
        std::vector<std::thread> writers;
        for (int w = 0; w < 2; ++w) {
            // The writer's number is captured by value because the loop goes on changing w. The
            // rest is captured by reference, which holds because both threads are joined within
            // the round.
            writers.emplace_back([&, w] {
                S3Client client(config);
                ++ready;
                while (ready.load() < 2) {}
                // The body names its writer: writer 1 in round 3 sends "3/1". That is how the
                // check at the end of the round tells whose bytes were stored.
                results[w] = client.put(bucket, key, QByteArray::number(round) + '/' + QByteArray::number(w),
                                        S3Condition::ifMatch(etag), {}, &etags[w]);
            });
        }
        // Joined before the results are read, and before a failing check can return: destroying a
        // std::thread that is still joinable ends the program.
        for (std::thread& t : writers)
            t.join();
        const int winners = int(results[0].ok()) + int(results[1].ok());
        QVERIFY2(
            winners == 1,
            qPrintable(QStringLiteral("round %1: %2 / %3").arg(round).arg(results[0].message, results[1].message)));
        // Holds only after the check above has made sure that exactly one write went through; the
        // loser is then 1 - winner.
        const int winner = results[0].ok() ? 0 : 1;
        QVERIFY2(results[1 - winner].preconditionFailed(), qPrintable(results[1 - winner].message));
        // The next round starts from the winner's ETag. With the old one both writers would be
        // refused.
        etag = etags[winner];
        QByteArray now;
        QVERIFY(setup.get(bucket, key, 1024, now).ok());
        QCOMPARE(now, QByteArray::number(round) + '/' + QByteArray::number(winner));
    }
    qInfo("%d rounds, one winner and one refused writer in each", kRounds);
}

void TestS3Client::rangedReads()
{
    S3_TEST_GATEWAY(config);
    QString reason;
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    S3Client client(config);
    const QByteArray data = randomBytes(100000, 2);
    QVERIFY(client.put(bucket, QStringLiteral("a.zip"), data).ok());

    QByteArray part;
    QVERIFY(client.getRange(bucket, QStringLiteral("a.zip"), 0, 10, part).ok());
    QCOMPARE(part, data.left(10));
    // A range that runs past the end is cut to what is there: 100 bytes asked for at 99,990 of
    // 100,000 give the last 10.
    QVERIFY(client.getRange(bucket, QStringLiteral("a.zip"), 99990, 100, part).ok());
    QCOMPARE(part, data.right(10));
    QVERIFY(client.getRange(bucket, QStringLiteral("a.zip"), 5000, 40000, part).ok());
    QCOMPARE(part, data.mid(5000, 40000));
    // Starting beyond the end is not an error: the call succeeds and leaves nothing in `part`,
    // which still held 40,000 bytes from the read before.
    const S3Result past = client.getRange(bucket, QStringLiteral("a.zip"), 200000, 10, part);
    QVERIFY2(past.ok(), qPrintable(past.message));
    QVERIFY(part.isEmpty());
    // An object that does not exist must still be told apart from a range beyond the end.
    const S3Result missing = client.getRange(bucket, QStringLiteral("b.zip"), 0, 10, part);
    QVERIFY(missing.notFound());
}

// Follows a multipart upload through its whole course: create, send the parts from four threads
// with a client apiece, complete, read back. A second upload is then given up halfway.
void TestS3Client::multipartUploadInParallel()
{
    S3_TEST_GATEWAY(config);
    QString reason;
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    S3Client client(config);
    const QString key = QStringLiteral("Tool/Tool2.0.zip");
    // S3 refuses to complete an upload with a smaller part, unless it is the last.
    constexpr qint64 kPart = 5 * 1024 * 1024;
    const QByteArray data = randomBytes(3 * kPart + 12345, 3);

    QString uploadId;
    S3Result result = client.createMultipart(bucket, key, {{QStringLiteral("writer"), QStringLiteral("w1")}}, uploadId);
    QVERIFY2(result.ok(), qPrintable(result.message));
    // Sized before the threads start, so each one fills a slot of its own and the list does not
    // grow under them.
    QStringList etags(4);
    S3Result results[4];
    std::vector<std::thread> workers;
    for (int part = 0; part < 4; ++part) {
        workers.emplace_back([&, part] {
            S3Client own(config);
            // The multiplication is done in 64 bits because kPart is a qint64.
            const qint64 offset = part * kPart;
            // Part numbers start at 1, slots at 0. The last part starts at 15,728,640 and qMin
            // cuts it to the remaining 12,345 bytes.
            results[part] = own.uploadPart(bucket, key, uploadId, part + 1, sourceOf(data, offset),
                                           qMin(kPart, data.size() - offset), etags[part]);
        });
    }
    // The parts must be up and their ETags in place before the upload is completed, and the
    // results may not be read while the threads still run.
    for (std::thread& t : workers)
        t.join();
    for (const S3Result& r : results)
        QVERIFY2(r.ok(), qPrintable(r.message));
    QString etag;
    // The ETags go in by position, the first belonging to part 1, so the order in which the
    // threads finished does not matter.
    result = client.completeMultipart(bucket, key, uploadId, etags, &etag);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QVERIFY2(!etag.isEmpty(), "a completed upload has an ETag, asked for when the answer leaves it out");

    QByteArray back;
    S3ObjectInfo info;
    // The limit equals the size of the object, which must still be accepted.
    QVERIFY(client.get(bucket, key, data.size(), back, &info).ok());
    QVERIFY(back == data);
    // The metadata was given when the upload was created, not with the parts or at completion.
    QCOMPARE(info.metadata.value(QStringLiteral("writer")), QStringLiteral("w1"));

    // An upload given up leaves nothing behind.
    QVERIFY(client.createMultipart(bucket, QStringLiteral("gone.zip"), {}, uploadId).ok());
    QString partTag;
    // uploadId now belongs to gone.zip. The part is put up for real, so there is something for the
    // abort to throw away.
    QVERIFY(client.uploadPart(bucket, QStringLiteral("gone.zip"), uploadId, 1, sourceOf(data, 0), 1000, partTag).ok());
    QVERIFY(client.abortMultipart(bucket, QStringLiteral("gone.zip"), uploadId).ok());
    S3ObjectInfo none;
    QVERIFY(client.head(bucket, QStringLiteral("gone.zip"), none).notFound());
}

void TestS3Client::copyListAndRemove()
{
    S3_TEST_GATEWAY(config);
    QString reason;
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    S3Client client(config);
    const QByteArray data = randomBytes(20000, 4);
    QVERIFY(client.put(bucket, QStringLiteral("P/Tool/Tool1.zip"), data).ok());
    S3Result result = client.copy(bucket, QStringLiteral("P/Tool/Tool1.zip"), QStringLiteral("P/Tool/Tool1.zip.bak"));
    QVERIFY2(result.ok(), qPrintable(result.message));
    // Writes P0.hrp to P4.hrp next to the folder P/Tool/, which makes six results at that level
    // for the paged listing.
    for (int i = 0; i < 5; ++i)
        QVERIFY(client.put(bucket, QStringLiteral("P/P%1.hrp").arg(i), "x").ok());

    // Two keys a page: the listing follows the continuation tokens.
    QVector<S3ListedObject> objects;
    QStringList folders;
    // The delimiter folds the two archives below P/Tool/ into one folder entry. Five objects and
    // one folder at two a page take at least three pages.
    result = client.list(bucket, QStringLiteral("P/"), QStringLiteral("/"), objects, &folders, 2);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QCOMPARE(objects.size(), 5);
    QCOMPARE(folders, QStringList{QStringLiteral("P/Tool/")});
    result = client.list(bucket, QStringLiteral("P/Tool/"), QString(), objects);
    // The vector held five objects from the listing before, so 2 also shows that list() replaces
    // its contents and does not add to them.
    QCOMPARE(objects.size(), 2);
    // The store lists keys in byte order, so the plain name comes before the longer one that
    // starts with it.
    QCOMPARE(objects[1].key, QStringLiteral("P/Tool/Tool1.zip.bak"));
    QCOMPARE(objects[1].size, qint64(data.size()));

    QVERIFY(client.remove(bucket, QStringLiteral("P/Tool/Tool1.zip")).ok());
    QVERIFY2(client.remove(bucket, QStringLiteral("P/Tool/Tool1.zip")).ok(), "deleting what is gone succeeds");
    QByteArray back;
    // The copy is an object in its own right and must outlive the one it was made from.
    QVERIFY(client.get(bucket, QStringLiteral("P/Tool/Tool1.zip.bak"), 1 << 20, back).ok());
    QVERIFY(back == data);
    S3ObjectInfo info;
    QVERIFY(client.head(bucket, QStringLiteral("P/Tool/Tool1.zip"), info).notFound());
}

void TestS3Client::failuresNameTheBucketNotTheKeys()
{
    S3_TEST_GATEWAY(config);
    S3Client client(config);
    QByteArray data;
    S3Result result = client.get(QStringLiteral("no-such-bucket-here"), QStringLiteral("Tool.hrp"), 1024, data);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(QLatin1String("s3://no-such-bucket-here/Tool.hrp")), qPrintable(result.message));
    QVERIFY2(result.message.contains(QLatin1String("NoSuchBucket")), qPrintable(result.message));

    // The key id stays right and only the secret is wrong, so the store knows the user and refuses
    // the signature.
    S3Config wrong = config;
    wrong.secretAccessKey = QStringLiteral("not-the-secret-1234");
    S3Client refused(wrong);
    QString reason;
    // Made with the good configuration, so the bucket exists and the refusal below can only be
    // about the signature.
    const QString bucket = S3TestGateway::makeBucket(config, reason);
    QVERIFY2(!bucket.isEmpty(), qPrintable(reason));
    result = refused.put(bucket, QStringLiteral("x.hrp"), "x");
    QVERIFY(!result.ok());
    QCOMPARE(result.httpStatus, 403);
    QVERIFY2(result.message.contains(bucket), qPrintable(result.message));
    QVERIFY2(result.message.contains(QLatin1String("SignatureDoesNotMatch")), qPrintable(result.message));
    // A message may end up on a screen or in a log, so neither secret nor the key id may appear in
    // it.
    for (const QString& secret : {wrong.secretAccessKey, config.secretAccessKey, config.accessKeyId})
        QVERIFY2(!result.message.contains(secret), qPrintable(result.message));
}

void TestS3Client::retriesServerErrorsAndResets()
{
    const QuickTimeouts quick;
    // One page that says it is not truncated, so the listing ends after it. The quotes around the
    // ETag are part of the answer and are expected to be gone from the result.
    const QByteArray listing = "<?xml version=\"1.0\"?><ListBucketResult><IsTruncated>false</IsTruncated>"
                               "<Contents><Key>P/Tool.hrp</Key><Size>3</Size><ETag>\"abc\"</ETag></Contents>"
                               "</ListBucketResult>";
    // Two server errors with a dropped connection between them, then a good answer.
    ScriptedHttpServer server({ScriptedHttpServer::Action::answer(503, "<Error><Code>SlowDown</Code></Error>"),
                               ScriptedHttpServer::Action::close(),
                               ScriptedHttpServer::Action::answer(500, "<Error><Code>InternalError</Code></Error>"),
                               ScriptedHttpServer::Action::answer(200, listing)});
    S3Config patient = scriptedConfig(server);
    // As many attempts as there are scripted actions; one fewer would give up on the 500.
    patient.maxAttempts = 4;
    S3Client client(patient);
    QVector<S3ListedObject> objects;
    const S3Result result = client.list(QStringLiteral("team"), QStringLiteral("P/"), QString(), objects);
    QVERIFY2(result.ok(), qPrintable(result.message));
    // The server closes each connection after its one action, so connections and attempts are the
    // same number.
    QCOMPARE(server.connections(), 4);
    QCOMPARE(objects.size(), 1);
    QCOMPARE(objects[0].etag, QStringLiteral("abc"));

    // A refusal is final: no second attempt.
    ScriptedHttpServer denying({ScriptedHttpServer::Action::answer(
        403, "<Error><Code>AccessDenied</Code><Message>Access Denied</Message></Error>")});
    S3Client denied(scriptedConfig(denying));
    const S3Result refused = denied.list(QStringLiteral("team"), QString(), QString(), objects);
    QCOMPARE(refused.httpStatus, 403);
    // The last action of a script repeats, so a second attempt would have been answered and
    // counted here.
    QCOMPARE(denying.connections(), 1);
    QVERIFY2(refused.message.contains(QLatin1String("403 AccessDenied: Access Denied")), qPrintable(refused.message));
    QVERIFY2(refused.message.contains(QLatin1String("s3://team")), qPrintable(refused.message));
}

// A part is never held whole: another attempt reads it again from its
// start, and a source that cannot give its bytes stops the part at once.
void TestS3Client::partsAreReadAgainForAnotherAttempt()
{
    const QuickTimeouts quick;
    // 307,200 bytes, far more than the 4096 the server reads at a time, so the body takes many
    // reads.
    const QByteArray data = randomBytes(300 * 1024, 5);
    // The closing `true` makes the server read the whole body before it acts. Otherwise it could
    // close while the client is still sending, and the attempt would break off midway.
    ScriptedHttpServer server({ScriptedHttpServer::Action::close(),
                               ScriptedHttpServer::Action::answer(500, "<Error><Code>InternalError</Code></Error>"),
                               ScriptedHttpServer::Action::answer(200)},
                              true);
    S3Config patient = scriptedConfig(server);
    patient.maxAttempts = 4;
    S3Client client(patient);
    std::vector<qint64> starts;
    qint64 read = 0;
    // Offset 0 marks the start of an attempt. `read` adds up the bytes handed out over all
    // attempts.
    const S3Client::Source source = [&](qint64 offset, char* into, qint64 size) {
        if (offset == 0)
            starts.push_back(read);
        read += size;
        std::memcpy(into, data.constData() + offset, size_t(size));
        return true;
    };
    QString etag;
    const S3Result sent = client.uploadPart(QStringLiteral("team"), QStringLiteral("P/Tool1.zip"),
                                            QStringLiteral("up1"), 1, source, data.size(), etag);
    QVERIFY2(sent.ok(), qPrintable(sent.message));
    QCOMPARE(server.connections(), 3);
    QVERIFY2(starts.size() >= 2, "each attempt starts at the part's first byte");
    // Three full passes hand out 921,600 bytes, which leaves no remainder; a pass broken off
    // midway would leave one.
    QCOMPARE(read % data.size(), 0);

    // This server would accept the part, so the failure can only come from the source.
    ScriptedHttpServer healthy({ScriptedHttpServer::Action::answer(200)}, true);
    S3Client other(scriptedConfig(healthy));
    const S3Client::Source failing = [](qint64, char*, qint64) { return false; };
    const S3Result stopped = other.uploadPart(QStringLiteral("team"), QStringLiteral("P/Tool1.zip"),
                                              QStringLiteral("up1"), 1, failing, data.size(), etag);
    QVERIFY(!stopped.ok());
    // The source would fail again, so no second attempt may be made.
    QCOMPARE(healthy.connections(), 1);
}

void TestS3Client::deadAndSilentEndpointsTimeOut()
{
    const QuickTimeouts quick;
    int deadPort;
    {
        // Lives just long enough to be given a free port. Once the block ends nothing listens
        // there, and connecting to it is refused.
        ScriptedHttpServer gone({ScriptedHttpServer::Action::close()});
        deadPort = gone.port();
    }
    S3Config dead;
    dead.endpoint = QStringLiteral("http://127.0.0.1:%1").arg(deadPort);
    dead.region = QStringLiteral("us-east-1");
    dead.accessKeyId = QStringLiteral("AKIDDEAD");
    dead.secretAccessKey = QStringLiteral("dead-secret");
    dead.maxAttempts = 3;
    S3Client client(dead);
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    S3Result result = client.get(QStringLiteral("team"), QStringLiteral("Tool.hrp"), 1024, data);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(dead.endpoint), qPrintable(result.message));
    // The message has to say how often it was tried, and the number must match maxAttempts.
    QVERIFY2(result.message.contains(QLatin1String("3 attempts")), qPrintable(result.message));
    QVERIFY(timer.elapsed() < 10000);

    // One action is enough for both attempts, since the last one of a script repeats.
    ScriptedHttpServer silent({ScriptedHttpServer::Action::silence()});
    S3Config quiet = scriptedConfig(silent);
    quiet.maxAttempts = 2;
    S3Client waiting(quiet);
    timer.restart();
    S3ObjectInfo info;
    result = waiting.head(QStringLiteral("team"), QStringLiteral("Tool.hrp"), info);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(QLatin1String("no answer")), qPrintable(result.message));
    // Two attempts of the 1.5 s request time-out, and no more.
    QVERIFY2(timer.elapsed() >= 2500 && timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(silent.connections(), 2);
}

// The usual time-outs stay in force here, so it is the cancel that has to end the wait. The flag
// reaches the client in two ways: set on the client itself, then set for the thread it runs in.
void TestS3Client::cancelStopsAWaitingRequest()
{
    ScriptedHttpServer silent({ScriptedHttpServer::Action::silence()});
    S3Client client(scriptedConfig(silent));
    CancelFlag cancel;
    client.setCancelFlag(&cancel);
    // Written by the worker and read only after join().
    S3Result result;
    QElapsedTimer timer;
    timer.start();
    std::thread worker([&] {
        QByteArray data;
        result = client.get(QStringLiteral("team"), QStringLiteral("big.zip"), 1 << 20, data);
    });
    // Waits until the server has accepted the connection, so the cancel meets a request under way
    // and not one that has yet to start.
    QTRY_VERIFY(silent.connections() >= 1);
    cancel.request();
    worker.join();
    QCOMPARE(int(result.code), int(S3Result::Code::Cancelled));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));

    // A client deep inside a command knows no flag: the long work's own, set for its thread, reaches it.
    CancelFlag work;
    S3Result inner;
    // The same server already counted the first request, so the second wait has to look for a
    // higher number.
    const int before = silent.connections();
    std::thread command([&] {
        // Made inside the thread it is meant for; on the test's own thread it would not reach the
        // client below.
        const CancelScope scope(&work);
        // Gets no setCancelFlag() call, so a Cancelled result can only come through the scope.
        S3Client plain(scriptedConfig(silent));
        S3ObjectInfo info;
        inner = plain.head(QStringLiteral("team"), QStringLiteral("Tool.hrp"), info);
    });
    QTRY_VERIFY(silent.connections() > before);
    work.request();
    command.join();
    QCOMPARE(int(inner.code), int(S3Result::Code::Cancelled));
}

VELLUM_TEST_MAIN(TestS3Client)
#include "tst_s3client.moc"
