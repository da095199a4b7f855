// The desktop's opener as the platform runs it: an opener that finds no
// program says so by its exit status, and one that keeps running while its
// program runs counts as done without holding the caller for long.

#include "platform/desktopservices.h"
#include "testenvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>

#include <memory>

class TestDesktopServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { qunsetenv("VELLUM_OPEN_COMMAND"); }

    void openerVerdict_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << QStringLiteral("true") << true;
        QTest::newRow("no method available") << QStringLiteral("sh -c \"exit 3\"") << false;
        QTest::newRow("no opener installed") << QStringLiteral("/nonexistent/xdg-open") << false;
        QTest::newRow("still running its program") << QStringLiteral("sh -c \"sleep 2\"") << true;
    }

    void openerVerdict()
    {
        QFETCH(QString, opener);
        QFETCH(bool, opened);
        qputenv("VELLUM_OPEN_COMMAND", opener.toLocal8Bit());
        const std::unique_ptr<DesktopServices> desktop(CreatePlatformDesktopServices());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(desktop->openUrl(QStringLiteral("https://example.invalid/")), opened);
        QCOMPARE(desktop->exploreFolder(QDir::tempPath()), opened);
        // Never longer than the verdict window, whatever the opener does.
        QVERIFY(clock.elapsed() < 2 * 2500);
        if (opener.contains(QLatin1String("sleep")))
            QTest::qWait(2300); // the two openers end on their own
    }
};

VELLUM_TEST_MAIN(TestDesktopServices)
#include "tst_desktopservices.moc"
