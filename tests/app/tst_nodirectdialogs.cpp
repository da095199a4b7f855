// Every message box and file or folder dialog of the GUI goes through the
// prompt, so that tests can answer it and no command blocks on a widget.
// This fails when code in src/gui or src/app names QMessageBox or
// QFileDialog anywhere but in the prompt's own files.

#include "testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

class TestNoDirectDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyThePromptShowsDialogs();
};

void TestNoDirectDialogs::onlyThePromptShowsDialogs()
{
    const QRegularExpression dialog(QStringLiteral("\\bQ(MessageBox|FileDialog)\\b"));
    QStringList offenders;
    int scanned = 0;
    bool promptUsesThem = false;
    for (const char* folder : {"/src/gui", "/src/app"}) {
        QDirIterator it(QStringLiteral(VELLUM_SOURCE_DIR) + QLatin1String(folder),
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++scanned;
            const bool prompt = QFileInfo(path).fileName().contains(QLatin1String("prompt"));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (int i = 0; i < lines.size(); ++i) {
                if (!dialog.match(lines.at(i)).hasMatch())
                    continue;
                if (prompt)
                    promptUsesThem = true;
                else
                    offenders << QStringLiteral("%1:%2: %3").arg(path).arg(i + 1).arg(lines.at(i).trimmed());
            }
        }
    }
    QVERIFY2(scanned > 0, "no GUI sources found");
    // The scan would be worthless if it could not see the one legitimate use.
    QVERIFY(promptUsesThem);
    QVERIFY2(offenders.isEmpty(), qPrintable(QStringLiteral("\nuse the Prompt instead:\n") + offenders.join(u'\n')));
}

VELLUM_TEST_MAIN(TestNoDirectDialogs)
#include "tst_nodirectdialogs.moc"
