/*
 * Exercises the form behind the project information dialog without showing a dialog. open() fills
 * the form's fields from a request and the settings, the test then edits those fields as a user
 * would, and confirm() copies them back into the request and sets its execute flag. Because the
 * request is both input and result, the checks read it after either call. Replies come from a
 * ScriptedPrompt, where they have to be queued before the call that asks for them.
 */
#include "common/localeformat.h"
#include "common/textutils.h"
#include "model/filenames.h"
#include "session/projectinfo.h"
#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QTemporaryDir>

using Kind = ScriptedPrompt::Kind;

// A fixed clock serves the whole class, while settings, form and request are made anew in each
// test, so the tests can run in any order.
class TestProjectInfo : public QObject
{
    Q_OBJECT

private:
    // The current path is the second of the two locations, so a test can tell "first in the list"
    // from "the one in use": new mode preselects /backup/one at index 0, information mode shows
    // /backup/two.
    tsettingsdata settings() const
    {
        tsettingsdata s;
        s.user = QStringLiteral("alice");
        s.projectpath = QStringLiteral("/backup/two");
        s.backuplocation = {QStringLiteral("/backup/one"), QStringLiteral("/backup/two")};
        // The count is a field of its own beside the list and has to be set to match its two
        // entries.
        s.backuplocations = 2;
        return s;
    }

private Q_SLOTS:
    // Time stands still from here on, so a date stamped by the form equals a Clock::now() taken
    // later in the check.
    void initTestCase() { Clock::setInstance(new FixedClock(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 8)))); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    // The request arrives with leftovers of an earlier use: execute set, a backup location, and
    // bob's project with two revisions. open() has to clear them in new mode; with execute still
    // true, a cancelled dialog would look confirmed to the caller.
    void newModeDefaults()
    {
        const tsettingsdata s = settings();
        ProjectInfoForm form(s);
        ProjectInfoRequest request;
        request.isNew = true;
        request.execute = true;
        request.backuplocation = QStringLiteral("left over");
        request.project = sampleProject(QStringLiteral("Old"), QStringLiteral("bob"), 2);
        form.open(request);

        const ProjectInfoFields& f = form.fields;
        QVERIFY(!request.execute);
        QVERIFY(request.backuplocation.isEmpty());
        QVERIFY(request.project.name.isEmpty());
        QCOMPARE(request.project.revisions, 0);
        QCOMPARE(f.caption, QStringLiteral("New Project"));
        QCOMPARE(f.locations, (QStringList{QStringLiteral("/backup/one"), QStringLiteral("/backup/two")}));
        QCOMPARE(f.locationIndex, 0);
        QVERIFY(f.locationEnabled);
        QVERIFY(f.values.name.isEmpty() && f.values.publisher.isEmpty() && f.values.location.isEmpty()
                && f.values.notes.isEmpty());
        QCOMPARE(f.values.creator, QStringLiteral("alice"));
        QCOMPARE(f.values.state, QStringLiteral("Started"));
        // The filter is one string with a caret after each entry, "*.bak^*.~*^", which splits into
        // these two patterns.
        QCOMPARE(SplitCaretList(f.values.excludefilter),
                 (QStringList{QStringLiteral("*.bak"), QStringLiteral("*.~*")}));
        QCOMPARE(f.dateText, LocaleFormat::DateTimeToStr(Clock::now()));
        // Comparing the five flags as one list makes a failure report the index that differs; the
        // order in both lists must stay the same.
        QCOMPARE((QList<bool>{f.values.allowdelete, f.values.allowupdate, f.values.allowdistrevisions,
                              f.values.requiretestforrelease, f.values.requireacceptedforrelease}),
                 (QList<bool>{false, true, false, true, false}));
        QCOMPARE(f.mainButtonCaption, QStringLiteral("Create"));
        QVERIFY(f.optionsEnabled);
    }

    // Each row opens a project created by alice in which bob has a folder of his own. The options
    // depend on being the creator alone; the folder shown depends on customizing being on and the
    // user having an entry, otherwise the project's /src/Tool appears.
    void informationModeAndTheCreatorRule_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("customize");
        QTest::addColumn<bool>("optionsEnabled");
        QTest::addColumn<QString>("sourceFolder");
        QTest::newRow("creator") << "alice" << true << true << "/src/Tool";
        QTest::newRow("other user, own folder") << "bob" << true << false << "/bob/Tool";
        QTest::newRow("other user, customizing off") << "bob" << false << false << "/src/Tool";
        // User names are compared with their case, so "Alice" is not the creator. She has no entry
        // of her own either, so the project's folder is shown although customizing is on.
        QTest::newRow("case differs") << "Alice" << true << false << "/src/Tool";
    }

    void informationModeAndTheCreatorRule()
    {
        QFETCH(QString, user);
        QFETCH(bool, customize);
        QFETCH(bool, optionsEnabled);
        QFETCH(QString, sourceFolder);
        tsettingsdata s = settings();
        s.user = user;
        s.allowcustomizelocation = customize;
        tprojectrecord p = sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1);
        // The caret ends an entry rather than separating two, so "a^b^" gives two entries and no
        // empty third.
        p.description = QStringLiteral("a^b^");
        // Both flags are the opposite of the new mode defaults, so a form that showed defaults
        // instead of the project's values would fail below.
        p.allowdelete = true;
        p.requiretestforrelease = false;
        SetCustomLocation(p, QStringLiteral("bob"), QStringLiteral("/bob/Tool"));

        ProjectInfoForm form(s);
        ProjectInfoRequest request;
        request.project = p;
        request.nameEnabled = false;
        form.open(request);
        const ProjectInfoFields& f = form.fields;
        QCOMPARE(f.caption, QStringLiteral("Project Info"));
        // A saved project stays where it is, so the list holds just the current path and cannot be
        // changed.
        QCOMPARE(f.locations, QStringList{QStringLiteral("/backup/two")});
        QVERIFY(!f.locationEnabled);
        QVERIFY(!f.nameEnabled);
        QCOMPARE(f.values.name, QStringLiteral("Tool"));
        QCOMPARE(SplitCaretList(f.values.description), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        // An existing project shows its own date, where new mode shows the current time.
        QCOMPARE(f.dateText, LocaleFormat::DateTimeToStr(p.date));
        QVERIFY(f.values.allowdelete);
        QVERIFY(!f.values.requiretestforrelease);
        QCOMPARE(f.mainButtonCaption, QStringLiteral("Apply"));
        QCOMPARE(f.optionsEnabled, optionsEnabled);
        QCOMPARE(f.values.location, sourceFolder);
    }

    // The question depends on two things together: no source folder, and source archives not
    // switched off. In the last row the folder is missing too, but with nosourcebackup set nobody
    // is asked.
    void confirmAsksAboutAMissingSourceFolder_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("nosourcebackup");
        QTest::addColumn<int>("answer"); // -1: not asked
        QTest::addColumn<bool>("closes");
        QTest::newRow("folder given") << "/src" << false << -1 << true;
        QTest::newRow("none, yes") << "" << false << 1 << true;
        QTest::newRow("none, no") << "" << false << 0 << false;
        QTest::newRow("none, archives off") << "" << true << -1 << true;
    }

    void confirmAsksAboutAMissingSourceFolder()
    {
        QFETCH(QString, source);
        QFETCH(bool, nosourcebackup);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        tsettingsdata s = settings();
        s.nosourcebackup = nosourcebackup;
        ProjectInfoForm form(s);
        ProjectInfoRequest request;
        request.isNew = true;
        form.open(request);
        // Edits have to follow open(), which fills all of these fields itself.
        form.fields.values.name = QStringLiteral("Tool");
        form.fields.values.location = source;
        // Index 1 picks the second entry of the list, which confirm() turns back into the path
        // /backup/two.
        form.fields.locationIndex = 1;
        form.fields.values.description = JoinCaretList({QStringLiteral("x"), QStringLiteral("y")});
        form.fields.values.allowdelete = true;
        ScriptedPrompt prompt;
        if (answer >= 0)
            prompt.answer(answer == 1);
        QCOMPARE(form.confirm(request, prompt), closes);
        QCOMPARE(request.execute, closes);
        QCOMPARE(prompt.texts(Kind::Question).size(), answer >= 0 ? 1 : 0);
        if (answer >= 0)
            QCOMPARE(
                prompt.texts(Kind::Question).first(),
                QStringLiteral("Are you sure to continue without having project location defined?\nUnless you have "
                               "project location defined,\ncreating new revisions is not possible."));
        // These checks run in every row, also after a No: confirm() has copied the fields into the
        // request by then, and execute alone tells the caller whether to use them.
        QCOMPARE(request.backuplocation, QStringLiteral("/backup/two"));
        QCOMPARE(request.project.name, QStringLiteral("Tool"));
        QCOMPARE(request.project.location, source);
        QCOMPARE(request.project.description, QStringLiteral("x^y^"));
        QCOMPARE(request.project.excludefilter, QStringLiteral("*.bak^*.~*^"));
        QCOMPARE(request.project.creator, QStringLiteral("alice"));
        QVERIFY(request.project.allowdelete);
        QCOMPARE(request.project.date, Clock::now());
    }

    // The name becomes a file name and a folder name in the backup location, so a separator would
    // lead to another folder, and "." would mean the location itself.
    void newProjectNameMustNotBeAPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../elsewhere";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("dot") << ".";
    }

    void newProjectNameMustNotBeAPath()
    {
        QFETCH(QString, name);
        ProjectInfoForm form(settings());
        ProjectInfoRequest request;
        request.isNew = true;
        form.open(request);
        form.fields.values.name = name;
        // With a folder given, the question about a missing one cannot come up, which leaves the
        // name as the reason for the refusal.
        form.fields.values.location = QStringLiteral("/src");
        ScriptedPrompt prompt;
        QVERIFY(!form.confirm(request, prompt));
        QVERIFY(!request.execute);
        // The form shows the helper's text word for word. An empty text from the helper means the
        // name is accepted, as for "Tool 1.2", where the dot is only part of the name.
        QCOMPARE(prompt.texts(Kind::Error), QStringList{ProjectNameRefusal(name)});
        QVERIFY(ProjectNameRefusal(name).startsWith(QStringLiteral("Project name \"") + name));
        QVERIFY(ProjectNameRefusal(QStringLiteral("Tool 1.2")).isEmpty());
    }

    void browseForTheSourceFolder()
    {
        QTemporaryDir dir;
        tsettingsdata s = settings();
        ProjectInfoForm form(s);
        ProjectInfoRequest request;
        request.isNew = true;
        form.open(request);

        ScriptedPrompt prompt;
        // A folder that does not exist is not handed to the picker as its start, which is why
        // lastFolderStart is empty afterwards.
        form.fields.values.location = QStringLiteral("/no/such/folder");
        prompt.answerFolder(dir.path());
        form.browse(prompt);
        QCOMPARE(prompt.texts(Kind::Folder), QStringList{QStringLiteral("Select project's folder")});
        QVERIFY(prompt.lastFolderStart.isEmpty());
        QCOMPARE(form.fields.values.location, dir.path());

        // An existing folder is where the picker starts; cancelling keeps it.
        prompt.answerFolder(QString());
        form.browse(prompt);
        QCOMPARE(prompt.lastFolderStart, dir.path());
        QCOMPARE(form.fields.values.location, dir.path());
    }

    // Setting a field by its name follows the same rules as the dialog: the creator rule decides
    // about the options, and a refused value leaves its reason in error.
    void settingFieldsByName()
    {
        tsettingsdata s = settings();
        s.user = QStringLiteral("bob");
        ProjectInfoForm form(s);
        ProjectInfoRequest request;
        request.project = sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"));
        form.open(request);
        QString error;
        // A line break in the description starts a new entry, so it is stored as two. The state is
        // a single line, and the same kind of text is refused there.
        QVERIFY(SetProjectInfoField(form.fields, QStringLiteral("description"), QStringLiteral("one\ntwo"), &error));
        QCOMPARE(SplitCaretList(form.fields.values.description),
                 (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QVERIFY(SetProjectInfoField(form.fields, QStringLiteral("state"), QStringLiteral("Beta"), &error));
        QVERIFY(!SetProjectInfoField(form.fields, QStringLiteral("state"), QStringLiteral("two\nlines"), &error));
        QVERIFY(!SetProjectInfoField(form.fields, QStringLiteral("name"), QStringLiteral("Renamed"), &error));
        QVERIFY(error.contains(QStringLiteral("unknown field")));
        // bob did not create the project: options and source folder are not his.
        QVERIFY(!SetProjectInfoField(form.fields, QStringLiteral("allowdelete"), QStringLiteral("1"), &error));
        QVERIFY(error.contains(QStringLiteral("alice")));
        QVERIFY(!SetProjectInfoField(form.fields, QStringLiteral("location"), QStringLiteral("/x"), &error));

        // open() applies the creator rule anew from the changed settings, so the same form now
        // lets alice set what bob could not.
        s.user = QStringLiteral("alice");
        form.open(request);
        QVERIFY(SetProjectInfoField(form.fields, QStringLiteral("allowdelete"), QStringLiteral("yes"), &error));
        QVERIFY(form.fields.values.allowdelete);
        QVERIFY(
            SetProjectInfoField(form.fields, QStringLiteral("requiretestforrelease"), QStringLiteral("off"), &error));
        QVERIFY(!form.fields.values.requiretestforrelease);
        // Words such as "yes" and "off" are understood as switches; an unknown word is refused
        // instead of counting as off.
        QVERIFY(!SetProjectInfoField(form.fields, QStringLiteral("allowupdate"), QStringLiteral("maybe"), &error));
    }
};

// A class with Q_OBJECT in a .cpp file needs moc's output included after its definition, or its
// meta-object code is missing at link time.
VELLUM_TEST_MAIN(TestProjectInfo)
#include "tst_projectinfo.moc"
