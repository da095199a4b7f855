/*
 * Checks that notes and to-do lists kept beside a project file survive a save and load, and when
 * saving or loading is refused. One test walks a single rig through successive states: project
 * open, user logged out, file name cleared, project closed. Order matters, since later steps
 * compare against files written by earlier ones.
 */
#include "session/projectsession.h"
#include "session/sidefiles.h"
#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QTemporaryDir>

class TestSideFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notesAndTodoBesideTheProjectFile()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/Tool.hrp");
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        SessionRig rig;
        QVERIFY(ProjectSession(rig.core).openProject(file));
        QCOMPARE(SideFiles::fileName(rig.core.project, SideFiles::Kind::Notes), file + QStringLiteral(".notes"));

        // Nothing there yet: both empty.
        QStringList notes{QStringLiteral("stale")};
        QStringList todo{QStringLiteral("stale")};
        // The stale entries show that load replaces what the lists held, and that absent files
        // still count as success.
        QVERIFY(SideFiles::load(rig.core, notes, todo));
        QVERIFY(notes.isEmpty() && todo.isEmpty());

        QVERIFY(SideFiles::save(rig.core, SideFiles::Kind::Notes,
                                {QStringLiteral("first"), QString(), QStringLiteral("þriðja")}));
        QVERIFY(SideFiles::save(rig.core, SideFiles::Kind::Todo, {QStringLiteral("do it")}));
        QCOMPARE(readFile(file + QStringLiteral(".todo")), QByteArray("do it\r\n"));
        // Each entry ends in CRLF, so the empty middle note becomes a bare CRLF and comes back as
        // an empty string. Text is stored as UTF-8: þ becomes the bytes c3 be.
        QCOMPARE(readFile(file + QStringLiteral(".notes")), QByteArray("first\r\n\r\n\xc3\xberi\xc3\xb0ja\r\n"));
        QVERIFY(SideFiles::load(rig.core, notes, todo));
        QCOMPARE(notes, (QStringList{QStringLiteral("first"), QString(), QStringLiteral("þriðja")}));
        QCOMPARE(todo, QStringList{QStringLiteral("do it")});

        // Logged out: nothing is written.
        rig.core.settings.user.clear();
        QVERIFY(!SideFiles::save(rig.core, SideFiles::Kind::Todo, {QStringLiteral("changed")}));
        QCOMPARE(readFile(file + QStringLiteral(".todo")), QByteArray("do it\r\n"));

        // A project without a file name has no side files.
        rig.core.settings.user = QStringLiteral("alice");
        rig.core.project.filename.clear();
        QVERIFY(SideFiles::fileName(rig.core.project, SideFiles::Kind::Todo).isEmpty());
        QVERIFY(!SideFiles::load(rig.core, notes, todo));
        QVERIFY(notes.isEmpty() && todo.isEmpty());
        QVERIFY(!SideFiles::save(rig.core, SideFiles::Kind::Notes, {QStringLiteral("x")}));
        // These two are the files saved earlier for Tool.hrp; the refused save added no other.
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.notes"), QStringLiteral("*.todo")}, QDir::Files).size(),
                 2);

        // No project: nothing either way.
        QVERIFY(ProjectSession(rig.core).closeProject());
        QVERIFY(!SideFiles::load(rig.core, notes, todo));
    }
};

VELLUM_TEST_MAIN(TestSideFiles)
#include "tst_sidefiles.moc"
