// The GUI reaches the person and the settings file only through the core:
// every message box and file or folder dialog goes through the prompt, so
// that tests can answer it and no command blocks on a widget; every
// window's place and kept values go through the window store, so that no
// dialog opens "settings.ini" itself. This fails when code in src/gui or
// src/app names what it should not, outside the files allowed to.

#include "testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

class TestNoDirectDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guiGoesThroughTheCore_data();
    void guiGoesThroughTheCore();
};

void TestNoDirectDialogs::guiGoesThroughTheCore_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("allowedIn"); // a part of the file name; empty: nowhere
    QTest::addColumn<QString>("instead");
    QTest::newRow("dialogs") << QStringLiteral("\\bQ(MessageBox|FileDialog)\\b") << QStringLiteral("prompt")
                             << QStringLiteral("use the Prompt instead");
    QTest::newRow("settings file") << QStringLiteral("\\b(IniFile|QSettings|SettingsFileName)\\b") << QString()
                                   << QStringLiteral("use KeepPlacement and the core's WindowStore instead");
}

void TestNoDirectDialogs::guiGoesThroughTheCore()
{
    QFETCH(QString, pattern);
    QFETCH(QString, allowedIn);
    QFETCH(QString, instead);
    const QRegularExpression forbidden(pattern);
    QStringList offenders;
    int scanned = 0;
    bool allowedUse = false;
    for (const char* folder : {"/src/gui", "/src/app"}) {
        QDirIterator it(QStringLiteral(VELLUM_SOURCE_DIR) + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++scanned;
            const bool allowed = !allowedIn.isEmpty() && QFileInfo(path).fileName().contains(allowedIn);
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                if (!forbidden.match(lines.at(i)).hasMatch())
                    continue;
                if (allowed)
                    allowedUse = true;
                else
                    offenders << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(lines.at(i).trimmed());
            }
        }
    }
    QVERIFY2(scanned > 0, "no GUI sources found");
    // The scan would be worthless if it could not see the one legitimate use.
    if (!allowedIn.isEmpty())
        QVERIFY(allowedUse);
    QVERIFY2(offenders.isEmpty(), qPrintable(u'\n' + instead + QStringLiteral(":\n") + offenders.join(u'\n')));
}

VELLUM_TEST_MAIN(TestNoDirectDialogs)
#include "tst_nodirectdialogs.moc"
