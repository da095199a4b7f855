// vellum-cli's project commands run the File menu's commands: the same
// rules, defaults, log lines and settings as the window.

#include "clirun.h"
#include "common/inifile.h"
#include "model/projectfields.h"
#include "model/projectfile.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

class TestProjectCli : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void newProjectIsCreatedAndSavedAsTheMenuDoes();
    void newProjectRefusals_data();
    void newProjectRefusals();
    void showUnreadableFile_data();
    void showUnreadableFile();
    void showWritesJsonAsQtWritesIt();
    void showGivesEveryStoredField();

private:
    // Calls within a test share one data folder, so settings written by one run are seen by the
    // next.
    CliRun cli(const QStringList& args) const { return runCli(m_data, args); }
    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    void writeSettings(const QByteArray& common);

    // Held by pointer so that init() can replace it; the assignment deletes the previous test's
    // directory with its content.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_data;
};

void TestProjectCli::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_data = path(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("one"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("two"))));
    QVERIFY(QDir().mkpath(path(QStringLiteral("src"))));
    // New projects need a user name. This one supplies it, and the "no user" row below takes it
    // away again.
    writeSettings("lastuser=alice\n");
}

void TestProjectCli::writeSettings(const QByteArray& common)
{
    // The extra keys come last, so they still belong to the [common] section. The text replaces
    // the whole settings file, including what init() wrote.
    const QByteArray text = "[common]\nbackuplocations=2\nbackuplocation0=" + path("one").toUtf8()
        + "\nbackuplocation1=" + path("two").toUtf8() + '\n' + common;
    QVERIFY(writeFile(m_data + QStringLiteral("/settings.ini"), text));
}

void TestProjectCli::newProjectIsCreatedAndSavedAsTheMenuDoes()
{
    // The second location is named explicitly because the first one is the default. The doubled
    // backslash reaches the program as a backslash and an n, which it turns into a line break.
    const CliRun run =
        cli({"-v", "project", "new", "--name", "Tool", "--source", path("src"), "--backup-location", path("two"),
             "--set", "publisher=Acme", "--set", "allowdelete=yes", "--set", "description=line one\\nline two"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Save As proposed the name in the chosen backup location.
    const QString file = path(QStringLiteral("two/Tool.hrp"));
    // Standard output holds nothing but the path; the log lines that "-v" asks for go to standard
    // error.
    QCOMPARE(run.out.trimmed(), file);
    QVERIFY(run.err.contains(QStringLiteral("log: New project created.")));
    QVERIFY(run.err.contains(QStringLiteral("log: Project saved as \"Tool.hrp\".")));

    tprojectrecord p;
    ResetProject(p);
    QVERIFY(ReadProjectFile(p, file));
    QCOMPARE(p.name, QStringLiteral("Tool"));
    QCOMPARE(p.creator, QStringLiteral("alice"));
    QCOMPARE(p.modifier, QStringLiteral("alice"));
    QCOMPARE(p.state, QStringLiteral("Started"));
    QCOMPARE(p.publisher, QStringLiteral("Acme"));
    // Each line of a text field is stored with "^" after it, including the last, so two lines give
    // two marks.
    QCOMPARE(p.description, QStringLiteral("line one^line two^"));
    QCOMPARE(p.location, path(QStringLiteral("src")));
    // No filter was given on the command line, so this is the default of a new project.
    QCOMPARE(p.excludefilter, QStringLiteral("*.bak^*.~*^"));
    // This flag was switched on with "--set"; the four checks after it are defaults that must
    // survive that.
    QVERIFY(p.allowdelete);
    QVERIFY(p.allowupdate);
    QVERIFY(p.requiretestforrelease);
    QVERIFY(!p.requireacceptedforrelease);
    QVERIFY(!p.allowdistrevisions);

    // The settings Save As writes: the backup location is the file's folder.
    const IniFile settings(m_data + QStringLiteral("/settings.ini"));
    QCOMPARE(settings.readString(QStringLiteral("common"), QStringLiteral("projectpath")), path("two"));

    // Onto an existing file only when the person says so.
    const QByteArray before = readFile(file);
    // Here the target file is named directly instead of being proposed from the project name and
    // the backup location.
    const QStringList again{"project", "new", file, "--name", "Tool", "--source", path("src")};
    CliRun second = cli(again + QStringList{"--no"});
    QCOMPARE(second.exitCode, 1);
    QVERIFY2(second.err.contains(QStringLiteral("already exists. Overwrite existing file? -> no")),
             qPrintable(second.err));
    QCOMPARE(readFile(file), before);
    // Overwriting is reported as a log line, so this run needs "-v" again for the check below to
    // find it.
    second = cli(QStringList{"-v"} + again + QStringList{"--yes"});
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    QVERIFY(second.err.contains(QStringLiteral("log: Overwriting \"") + file + QStringLiteral("\".")));
}

void TestProjectCli::newProjectRefusals_data()
{
    QTest::addColumn<QByteArray>("settings"); // "common" keys besides the backup locations
    const QByteArray alice("lastuser=alice\n");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written"); // the project file left, relative; empty: none

    // SRC is a placeholder: rows are built before init() makes the directory for their run, so the
    // real path is filled in by the test function.
    QTest::newRow("no user") << QByteArray() << QStringList{"--name", "Tool", "--source", "SRC"} << 1
                             << "error: No user name specified." << QString();
    // The name becomes part of a file name, so one that would lead out of the backup location is
    // refused.
    QTest::newRow("name that is a path") << alice << QStringList{"--name", "../Tool", "--source", "SRC"} << 1
                                         << "cannot be used" << QString();
    // A missing source raises a question. With neither "--yes" nor "--no" given, the command
    // refuses and names the two options instead of choosing an answer.
    QTest::newRow("no source, unanswered")
        << alice << QStringList{"--name", "Tool"} << 1 << "(answer with --yes or --no)" << QString();
    // Without "--backup-location" the file goes to the first configured location, hence "one".
    QTest::newRow("no source, yes") << alice << QStringList{"--name", "Tool", "--yes"} << 0
                                    << "creating new revisions is not possible. -> yes"
                                    << "one/Tool.hrp";
    // With archives off, a missing source no longer matters, so the command succeeds without a
    // question. The empty message matches whatever was printed.
    QTest::newRow("no source, archives off") << alice + "nobackup=1\n"
                                             << QStringList{"--name", "Tool"} << 0 << QString() << "one/Tool.hrp";
    QTest::newRow("unknown backup location")
        << alice << QStringList{"--name", "Tool", "--source", "SRC", "--backup-location", "/elsewhere"} << 1
        << "is not a backup location" << QString();
    QTest::newRow("unknown field") << alice << QStringList{"--name", "Tool", "--set", "colour=red"} << 1
                                   << "unknown field \"colour\"" << QString();
    // The file name need not follow the project name. A bare name is placed in the default backup
    // location, not in the working directory.
    QTest::newRow("file of its own") << alice << QStringList{"Other.hrp", "--name", "Tool", "--source", "SRC"} << 0
                                     << QString() << "one/Other.hrp";
}

void TestProjectCli::newProjectRefusals()
{
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, written);
    writeSettings(settings);
    args.replaceInStrings(QStringLiteral("SRC"), path(QStringLiteral("src")));
    const CliRun run = cli(QStringList{"project", "new"} + args);
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QStringList left;
    // Both locations are searched, so a file that lands in the wrong one fails the test as surely
    // as one left by a refused command.
    for (const QString& folder : {QStringLiteral("one"), QStringLiteral("two")}) {
        for (const QString& name : QDir(path(folder)).entryList({QStringLiteral("*.hrp")}))
            left << folder + u'/' + name;
    }
    QCOMPARE(left, written.isEmpty() ? QStringList() : QStringList{written});
}

void TestProjectCli::showUnreadableFile_data()
{
    QTest::addColumn<QString>("file"); // relative; "folder/" makes it a folder, "fifo|" a named pipe
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "Gone.hrp"
                             << "error: no such project file";
    QTest::newRow("a folder") << "Odd.hrp/"
                              << "\": it is a folder";
    // Nobody writes into the pipe: opening it to find out would wait for ever.
    QTest::newRow("a named pipe") << "fifo|Pipe.hrp"
                                  << "\": it is not a regular file";
}

// Nothing to show is a refusal that says why.
void TestProjectCli::showUnreadableFile()
{
    QFETCH(QString, file);
    QFETCH(QString, message);
    if (file.endsWith(u'/'))
        QVERIFY(QDir().mkpath(path(file)));
    if (file.startsWith(QLatin1String("fifo|"))) {
        file = file.mid(5);
        QCOMPARE(::mkfifo(QFile::encodeName(path(file)).constData(), 0600), 0);
    }
    const CliRun run = cli({"project", "show", path(file.chopped(file.endsWith(u'/') ? 1 : 0))});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(run.out.isEmpty());
}

// The records are written one at a time, not through a QJsonDocument of
// the whole project: the text must still be exactly what Qt writes, with
// every kind of character a field can hold.
void TestProjectCli::showWritesJsonAsQtWritesIt()
{
    tprojectrecord p;
    ResetProject(p);
    p.name = QStringLiteral("Odd \"quoted\" \\ name");
    p.description = QStringLiteral("tab\there^bell\x07 and nul-free^");
    for (int i = 0; i < 3; ++i) {
        trevisionrecord r;
        r.name = QStringLiteral("1.%1").arg(i);
        r.modifier = QString::fromUtf8("J\xc3\xb6rg \xf0\x9f\x98\x80 \xe2\x82\xac");
        r.date = i == 0 ? 0 : 46000.5 + i / 3.0;
        r.description = QStringLiteral("line \\ one^\"two\"^\x1f\x01^");
        r.hours = i == 2 ? 1e-7 : 12.125 * i;
        r.testedby = QStringLiteral("</script>&<");
        p.revision.append(r);
    }
    p.revisions = 3;
    treleaserecord rel;
    rel.name = QStringLiteral("R1");
    rel.revision = QStringLiteral("1.1");
    rel.notes = QStringLiteral("Revision 1.1^");
    rel.date = 1.25;
    rel.hours = 123456789.5;
    p.release = {rel, rel};
    p.release[1].name = QStringLiteral("R2");
    p.releases = 2;
    const QString file = path(QStringLiteral("Odd.hrp"));
    QVERIFY(WriteProjectFile(p, file));

    QProcess show;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELLUM_DATA_DIR"), m_data);
    show.setProcessEnvironment(env);
    show.start(QStringLiteral(VELLUM_CLI_PATH), {QStringLiteral("project"), QStringLiteral("show"), file});
    QVERIFY(show.waitForFinished(60000));
    QCOMPARE(show.exitCode(), 0);
    const QByteArray out = show.readAllStandardOutput();
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(out, parsed.toJson(QJsonDocument::Indented));
    const QJsonArray revisions = parsed.object().value(QStringLiteral("revisions")).toArray();
    QCOMPARE(revisions.size(), 3);
    QCOMPARE(revisions.at(1).toObject().value(QStringLiteral("modifier")).toString(), p.revision.at(1).modifier);
    QCOMPARE(revisions.at(2).toObject().value(QStringLiteral("hours")).toDouble(), 1e-7);
    QCOMPARE(parsed.object().value(QStringLiteral("releases")).toArray().size(), 2);
}

// The JSON is made from the stored-field tables: every row is in it under
// its record's name, a secret only as whether it is set.
void TestProjectCli::showGivesEveryStoredField()
{
    using namespace ProjectFields;
    const QString file = path(QStringLiteral("everyfield.hrp"));
    QVERIFY(QFile::copy(QStringLiteral(VELLUM_TEST_DATA "/project/everyfield.hrp"), file));
    const CliRun run = cli({"project", "show", file});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QJsonObject project = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonObject distrib = project.value(QStringLiteral("distrib")).toObject();
    const auto has = [](const QJsonObject& json, const auto& table) {
        for (const auto& f : table) {
            const QString name = f.secret ? f.fieldName() + QStringLiteral("Set") : f.fieldName();
            if (!json.contains(name))
                return name;
        }
        return QString();
    };
    QCOMPARE(has(project, projectHead()), QString());
    QCOMPARE(has(project, projectTail()), QString());
    QCOMPARE(has(project.value(QStringLiteral("revisions")).toArray().first().toObject(), revisionFields()), QString());
    QCOMPARE(has(project.value(QStringLiteral("releases")).toArray().first().toObject(), releaseFields()), QString());
    const QJsonObject destination = distrib.value(QStringLiteral("destinations")).toArray().first().toObject();
    QCOMPARE(has(destination, destinationFields()), QString());
    QCOMPARE(has(distrib, distributionTail()), QString());

    QCOMPARE(project.value(QStringLiteral("excludefilter")).toArray().isEmpty(), false);
    QVERIFY(destination.value(QStringLiteral("passwordSet")).toBool());
    QVERIFY(!destination.contains(QStringLiteral("password")));
    QVERIFY(!run.out.contains(QStringLiteral("\"pw\"")));
}

VELLUM_TEST_MAIN(TestProjectCli)
#include "tst_projectcli.moc"
