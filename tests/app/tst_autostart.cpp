/*
 * Drives the Autostart singleton through enabling and disabling, then judges the result by the
 * desktop entry found below XDG_CONFIG_HOME as well as by what the calls return. Both tests work
 * on the same entry file, so what one leaves behind is there when the next begins. execLine()
 * hands back the raw Exec value without undoing any escaping, so expected strings are spelled as
 * they stand in the file.
 */
#include "platform/autostart.h"
#include "testenvironment.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

class TestAutostart : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void entryComesAndGoes();
    void execLineStartsExactlyTheProgram_data();
    void execLineStartsExactlyTheProgram();

private:
    static QString entryFile()
    {
        return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/vellum.desktop");
    }
    static QString execLine()
    {
        QFile file(entryFile());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        // The first Exec line wins. A file that cannot be opened and one without such a line both
        // give a null string, so the caller's comparison fails with a readable message.
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("Exec="))
                return QString::fromUtf8(line.mid(5));
        }
        return QString();
    }
};

void TestAutostart::entryComesAndGoes()
{
    Autostart& autostart = Autostart::instance();
    // An entry from an earlier test may still exist, so the start state is forced here.
    QVERIFY(autostart.disable());
    QVERIFY(!autostart.isEnabled());
    QVERIFY(autostart.enable(QStringLiteral("/usr/bin/vellum"), {QStringLiteral("--minimized")}));
    QVERIFY(autostart.isEnabled());
    QFile file(entryFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("[Desktop Entry]\n"));
    QVERIFY(text.contains("\nType=Application\n"));
    QVERIFY(text.contains("\nName=Vellum\n"));
    QCOMPARE(execLine(), QStringLiteral("/usr/bin/vellum --minimized"));
    QVERIFY(autostart.disable());
    QVERIFY(!autostart.isEnabled());
    QVERIFY(!QFile::exists(entryFile()));
    QVERIFY(autostart.disable());
}

void TestAutostart::execLineStartsExactlyTheProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("exec");
    // Only the program is quoted for its blank; the argument stays bare.
    QTest::newRow("blank") << QStringLiteral("/opt/my apps/vellum")
                           << QStringLiteral("\"/opt/my apps/vellum\" --minimized");
    // In the file a backslash is doubled once more for the desktop-entry string rules.
    QTest::newRow("shell characters") << QStringLiteral(
        "/opt/$HOME`x`/a\"b\\c;d") << QStringLiteral("\"/opt/\\\\$HOME\\\\`x\\\\`/a\\\\\"b\\\\\\\\c;d\" --minimized");
    QTest::newRow("percent") << QStringLiteral("/opt/100%/vellum") << QStringLiteral("/opt/100%%/vellum --minimized");
}

void TestAutostart::execLineStartsExactlyTheProgram()
{
    QFETCH(QString, program);
    QFETCH(QString, exec);
    // Each row enables over the entry of the row before, so enable() has to replace the old Exec
    // line.
    QVERIFY(Autostart::instance().enable(program, {QStringLiteral("--minimized")}));
    QCOMPARE(execLine(), exec);
}

VELLUM_TEST_MAIN(TestAutostart)
#include "tst_autostart.moc"
