/*
 * Drives the session dialogs and the main window's session actions through real widgets and checks
 * what they hand back. A dialog test fills a request, registers a lambda with whileShown, then
 * calls run(); the lambda checks the form and closes it with a button, key or signal, after which
 * the request holds the outcome. SessionRig supplies the core, the settings and a scripted prompt
 * whose answers must be queued before the step that asks. State crosses from one dialog to the
 * next only through the settings file and the project files on disk, so init() resets both.
 */
#include "../session/sessiontesthelpers.h"
#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "common/inifile.h"
#include "components/columnlistbox.h"
#include "components/headercontrol.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "session/browseprojectdialog.h"
#include "session/mergeconflictdialog.h"
#include "session/projectinfodialog.h"
#include "session/projectsession.h"
#include "session/sessionbindings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using Kind = ScriptedPrompt::Kind;

namespace {

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as tests, except init(),
// which it calls before each one, and the slot ending in _data, which supplies rows to its
// namesake.
class TestSessionDialogs : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so its content would carry over between tests if init()
    // did not clear the two subfolders.
    QTemporaryDir m_dir;
    // The two folders serve as separate project locations, which lets a test tell by path which
    // one a dialog picked.
    QString m_one;
    QString m_two;

private Q_SLOTS:
    void init()
    {
        m_one = m_dir.path() + QStringLiteral("/one");
        m_two = m_dir.path() + QStringLiteral("/two");
        // Removal comes before mkpath so that project files from the previous test are gone and
        // each test starts with two empty folders.
        QDir(m_one).removeRecursively();
        QDir(m_two).removeRecursively();
        QDir().mkpath(m_one);
        QDir().mkpath(m_two);
        // Window placement, column widths and the location filter are remembered here; a leftover
        // file would change the starting state that the placement and browser tests rely on.
        QFile::remove(TestEnvironment::instance()->dataDir() + QStringLiteral("/settings.ini"));
    }

    // The form's fields are the table's; each has its widget, and no widget names another.
    void everyFieldOfTheFormHasItsWidget()
    {
        SessionRig rig;
        Tf_newproject dialog(rig.core);
        const auto [shown, rows] = formFieldsAndRows(dialog, ProjectFields::projectHead());
        QCOMPARE(shown, rows);
    }

    void newProjectDialog()
    {
        SessionRig rig;
        // The order matters later: index 1 in the location box is m_two, which is the backup
        // location expected in the request.
        rig.core.settings.backuplocation = {m_one, m_two};
        Tf_newproject dialog(rig.core);
        ProjectInfoRequest request;
        // Nothing else is set in the request, so the values checked in the opened form are its
        // defaults for a new project.
        request.isNew = true;
        rig.prompt.answer(false); // stay and give a source folder

        // Registered before run(), because the steps need the dialog on screen. A failing check
        // inside the lambda returns from the lambda only, not from the test function.
        whileShown(&dialog, [&] {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("New Project"));
            auto* location = child<QComboBox>(&dialog, "cbLocation");
            QCOMPARE(location->count(), 2);
            QVERIFY(location->isEnabled());
            QCOMPARE(child<QLineEdit>(&dialog, "edCreator")->text(), QStringLiteral("alice"));
            QCOMPARE(child<QLineEdit>(&dialog, "edState")->text(), QStringLiteral("Started"));
            QCOMPARE(child<QPlainTextEdit>(&dialog, "meExclude")->toPlainText(), QStringLiteral("*.bak\n*.~*"));
            QVERIFY(child<QAbstractButton>(&dialog, "cbAllowUpdate")->isChecked());
            QVERIFY(child<QAbstractButton>(&dialog, "cbRequireTested")->isChecked());
            QVERIFY(!child<QAbstractButton>(&dialog, "cbAllowDelete")->isChecked());
            auto* main = child<QPushButton>(&dialog, "btMain");
            QCOMPARE(main->text(), QStringLiteral("Create"));

            // Enter moves on and never confirms.
            auto* name = child<QLineEdit>(&dialog, "edName");
            // Keyboard focus needs an active window, and activation may arrive late, which is why
            // the focus checks below poll with QTRY_COMPARE instead of comparing once.
            dialog.activateWindow();
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("Tool"));
            QTest::keyClick(name, Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(&dialog, "edPublisher"));
            // Still being visible after Return shows that the key went to focus movement and did
            // not press the Create button.
            QVERIFY(dialog.isVisible());
            QTest::keyClick(child<QLineEdit>(&dialog, "edPublisher"), Qt::Key_Return);
            QTRY_COMPARE(QApplication::focusWidget(), child<QLineEdit>(&dialog, "edCreator"));

            location->setCurrentIndex(1);
            child<QPlainTextEdit>(&dialog, "meDescription")->setPlainText(QStringLiteral("first\nsecond\n"));
            QTest::mouseClick(main, Qt::LeftButton);
            // Without a source folder: asked, and "No" keeps the dialog open.
            QVERIFY(dialog.isVisible());
            QCOMPARE(rig.prompt.texts(Kind::Question).size(), 1);
            // With a folder given, the second click on the same button goes through and ends
            // run(). Only one answer was queued, so another question would find no scripted reply.
            child<QLineEdit>(&dialog, "edSourceFolder")->setText(m_dir.path());
            QTest::mouseClick(main, Qt::LeftButton);
        });
        dialog.run(request);
        QVERIFY(request.execute);
        QCOMPARE(request.project.name, QStringLiteral("Tool"));
        // Line breaks are stored as carets, the trailing one included: "first\nsecond\n" becomes
        // "first^second^".
        QCOMPARE(request.project.description, QStringLiteral("first^second^"));
        QCOMPARE(request.project.location, m_dir.path());
        QCOMPARE(request.backuplocation, m_two);
        QCOMPARE(rig.prompt.unexpected(), 0);
    }

    void informationModeForAnotherUsersProject()
    {
        // The rig's user is bob while the project belongs to alice; this difference is what locks
        // the permission boxes and the source folder below.
        SessionRig rig(QStringLiteral("bob"));
        rig.core.settings.projectpath = m_one;
        Tf_newproject dialog(rig.core);
        ProjectInfoRequest request;
        request.project = sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1);
        // Set to true so that two things can be seen: the locked box still shows the project's
        // value, and Apply hands it back unchanged.
        request.project.allowdelete = true;
        request.nameEnabled = false;

        whileShown(&dialog, [&] {
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Project Info"));
            QCOMPARE(child<QPushButton>(&dialog, "btMain")->text(), QStringLiteral("Apply"));
            QVERIFY(!child<QComboBox>(&dialog, "cbLocation")->isEnabled());
            QCOMPARE(child<QComboBox>(&dialog, "cbLocation")->currentText(), m_one);
            QVERIFY(!child<QLineEdit>(&dialog, "edName")->isEnabled());
            // The widget name doubles as the failure message, since otherwise a failure in the
            // loop would not tell which field was left enabled.
            for (const char* name : {"cbAllowUpdate", "cbAllowDistRevisions", "cbRequireTested", "cbRequireAccepted",
                                     "cbAllowDelete", "edSourceFolder", "btBrowse"})
                QVERIFY2(!child<QWidget>(&dialog, name)->isEnabled(), name);
            QVERIFY(child<QAbstractButton>(&dialog, "cbAllowDelete")->isChecked());
            // Comments stay editable for a user who does not own the project, so Apply still has
            // something to return.
            auto* comments = child<QLineEdit>(&dialog, "edComments");
            QVERIFY(comments->isEnabled());
            comments->setText(QStringLiteral("bob's comment"));
            QTest::mouseClick(child<QPushButton>(&dialog, "btMain"), Qt::LeftButton);
        });
        dialog.run(request);
        QVERIFY(request.execute);
        QCOMPARE(request.project.comments, QStringLiteral("bob's comment"));
        QVERIFY(request.project.allowdelete);

        // Cancel.
        whileShown(&dialog, [&] { QTest::mouseClick(child<QPushButton>(&dialog, "btCancel"), Qt::LeftButton); });
        // The same request is used again on purpose: execute is still true from the first run, so
        // finding it false shows that cancelling clears it.
        dialog.run(request);
        QVERIFY(!request.execute);
    }

    // Each time the dialog opens, the focus starts at the first field that
    // takes it; Enter in Short Descr. goes on to the Source Folder, on its page.
    void informationModeKeyboard()
    {
        SessionRig rig;
        Tf_newproject dialog(rig.core);
        ProjectInfoRequest request;
        request.project = sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1);
        // With the name field disabled, the publisher is the first field that can take the focus.
        request.nameEnabled = false;
        auto* publisher = child<QLineEdit>(&dialog, "edPublisher");
        auto* shortDescr = child<QLineEdit>(&dialog, "edShortDescr");
        auto* sourceFolder = child<QLineEdit>(&dialog, "edSourceFolder");
        // The first round leaves the focus in the source folder on another page. The second round
        // opens the same dialog object again and shows that neither is carried over.
        for (int round = 0; round < 2; ++round) {
            whileShown(&dialog, [&] {
                QTRY_COMPARE(QApplication::focusWidget(), publisher);
                shortDescr->setFocus();
                QTRY_VERIFY(shortDescr->hasFocus());
                QTest::keyClick(shortDescr, Qt::Key_Return);
                QVERIFY(dialog.isVisible());
                // The field's parent widget is taken to be the tab page itself; wrapping the field
                // in another container would break this comparison.
                QCOMPARE(child<QTabWidget>(&dialog, "pages")->currentWidget(), sourceFolder->parentWidget());
                QTRY_VERIFY(sourceFolder->hasFocus());
                // Escape ends the round without confirming, so execute must be false after run().
                QTest::keyClick(sourceFolder, Qt::Key_Escape);
            });
            dialog.run(request);
            QVERIFY(!request.execute);
        }
    }

    void projectInformationThroughTheRegisteredDialog()
    {
        SessionRig rig;
        const QString file = m_one + QStringLiteral("/Tool.hrp");
        writeProjectFile(file, sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        // The session object is a temporary; the opened project stays in rig.core, where the
        // second temporary further down finds it.
        QVERIFY(ProjectSession(rig.core).openProject(file));
        QWidget parent;
        DialogRegistry registry;
        RegisterSessionDialogs(registry, &parent, rig.core);
        // Registration creates the dialog as a child of parent, which therefore owns it; the
        // pointer must not be deleted here.
        auto* dialog = parent.findChild<Tf_newproject*>();
        QVERIFY(dialog);
        // Passes the session's dialog request on to the registry, so the real dialog answers
        // instead of a scripted result. The registry is captured by reference and has to outlive
        // the call to projectInformation().
        rig.prompt.answerDialog([&registry](DialogRequest& r) { QVERIFY(registry.show(r)); });

        whileShown(dialog, [&] {
            child<QLineEdit>(dialog, "edState")->setText(QStringLiteral("Released"));
            QTest::mouseClick(child<QPushButton>(dialog, "btMain"), Qt::LeftButton);
        });
        QVERIFY(ProjectSession(rig.core).projectInformation());
        QCOMPARE(rig.core.project.state, QStringLiteral("Released"));
        QVERIFY(rig.logged(QStringLiteral("Project \"Tool\" information updated."), LogType::Normal));
    }

    void projectInfoPlacementIsPulledOntoTheScreen()
    {
        SessionRig rig;
        const QString settingsFile = SettingsFileName(rig.core.settings);
        IniFile ini(settingsFile);
        ini.writeInteger(QStringLiteral("proform"), QStringLiteral("left"), 100000);
        ini.writeInteger(QStringLiteral("proform"), QStringLiteral("top"), -40);
        ini.writeInteger(QStringLiteral("proform"), QStringLiteral("width"), 400);
        ini.writeInteger(QStringLiteral("proform"), QStringLiteral("height"), 300);
        // The values must be on disk before the dialog is constructed, because its geometry is
        // checked straight after construction, without showing it.
        QVERIFY(ini.save());
        const QSize screen = QGuiApplication::primaryScreen()->size();
        {
            // On a screen 1920 wide, the stored left of 100000 becomes 1920 - 400 - 16 = 1504, and
            // the top of -40 becomes 0. The size of 400 by 300 is kept.
            Tf_newproject dialog(rig.core);
            // Pulled in with room for the window manager's frame at the right.
            QCOMPARE(dialog.geometry(), QRect(screen.width() - 400 - 16, 0, 400, 300));
            // The inner scope ends right after this, so the new placement has to be in the file
            // once the dialog is destroyed.
            dialog.setGeometry(10, 20, 450, 350);
        }
        // A new object is needed to see what the dialog wrote; ini still holds the values set at
        // the start of the test.
        const IniFile back(settingsFile);
        QCOMPARE(back.readInteger(QStringLiteral("proform"), QStringLiteral("left"), -1), 10);
        QCOMPARE(back.readInteger(QStringLiteral("proform"), QStringLiteral("width"), -1), 450);
    }

    void browserListsOpensAndRemembers()
    {
        SessionRig rig;
        rig.core.settings.backuplocation = {m_one, m_two};
        // Tool.hrp exists in both locations, so the file name alone cannot identify a project and
        // the checks below depend on the folder.
        writeProjectFile(m_one + QStringLiteral("/Tool.hrp"),
                         sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 1));
        writeProjectFile(m_two + QStringLiteral("/Tool.hrp"),
                         sampleProject(QStringLiteral("Tool"), QStringLiteral("bob")));
        writeProjectFile(m_two + QStringLiteral("/Alpha.hrp"),
                         sampleProject(QStringLiteral("Alpha"), QStringLiteral("bob")));
        // The browser preselects the line of the open project, which is found by this path.
        rig.core.project.filename = m_two + QStringLiteral("/Alpha.hrp");
        IniFile ini(SettingsFileName(rig.core.settings));
        // A remembered filter that matches none of the configured locations must not leave the
        // list empty; the dialog falls back to "All Locations".
        ini.writeString(QStringLiteral("browseproject"), QStringLiteral("locationfilter"),
                        QStringLiteral("/no/longer/there"));
        // The last digit is the header section: the stored 77 turns up as the size of section 3,
        // while section 0, with nothing stored, gets 240.
        ini.writeInteger(QStringLiteral("browseproject"), QStringLiteral("hc1w3"), 77);
        QVERIFY(ini.save());

        {
            Tf_browseforproject dialog(rig.core);
            auto* list = child<TOrb_listbox>(&dialog, "lbProjects");
            auto* header = child<TOrb_headercontrol>(&dialog, "hdProjects");
            QCOMPARE(header->count(), 6);
            QCOMPARE(header->SectionText(2), QStringLiteral("Modified"));
            QCOMPARE(header->sectionSize(0), 240);
            QCOMPARE(header->sectionSize(3), 77);

            BrowseProjectRequest request;
            whileShown(&dialog, [&] {
                auto* locations = child<QComboBox>(&dialog, "cbLocations");
                QCOMPARE(locations->currentText(), QStringLiteral("All Locations"));
                // The entry for all locations comes first, followed by m_one and m_two, so index 2
                // below means m_two.
                QCOMPARE(locations->count(), 3);
                QCOMPARE(list->Count(), 3);
                // Sorted by file name; the open project's line selected.
                QCOMPARE(list->GetColValue(0, 0), QStringLiteral("Alpha.hrp"));
                QCOMPARE(list->ItemIndex(), 0);
                // No text is cut, not even in the selected line's font.
                const QFontMetrics selected(list->FontSelected().font);
                for (int column = 0; column < header->count(); ++column) {
                    for (int line = 0; line < list->Count(); ++line) {
                        const QString text = list->GetColValue(line, column);
                        // The comparison is strict, so a text exactly as wide as its column counts
                        // as cut.
                        QVERIFY2(selected.horizontalAdvance(text) < header->sectionSize(column), qPrintable(text));
                    }
                }
                // The second location only.
                locations->setCurrentIndex(2);
                // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so
                // the signal is sent by hand to make the list reload.
                Q_EMIT locations->activated(2);
                QCOMPARE(list->Count(), 2);
                QCOMPARE(list->GetColValue(1, 5), m_two);
                // Sort by "By" through the header.
                Q_EMIT header->sectionClicked(3);
                QCOMPARE(dialog.sortbycol(), 3);
                QCOMPARE(list->GetColValue(0, 3), QString());
                // Looked up by text because the row of Tool.hrp depends on the sort order just
                // changed.
                list->SetItemIndex(list->FindText(QStringLiteral("Tool.hrp"), 0, false));
                QTest::mouseClick(child<QPushButton>(&dialog, "btOpen"), Qt::LeftButton);
            });
            dialog.run(request);
            QVERIFY(request.execute);
            // The full path shows that the filter was respected: the file of the same name in
            // m_one was no longer listed.
            QCOMPARE(request.filename, m_two + QStringLiteral("/Tool.hrp"));
            QCOMPARE(request.sortbycol, 3);

            // Nothing selected: "No project selected", and the dialog stays.
            rig.core.project.filename.clear();
            whileShown(&dialog, [&] {
                // Row -1 leaves the list without a current item, which is the case the error is
                // for.
                list->setCurrentRow(-1);
                QTest::mouseClick(child<QPushButton>(&dialog, "btOpen"), Qt::LeftButton);
                QVERIFY(dialog.isVisible());
                QCOMPARE(rig.prompt.texts(Kind::Error), QStringList{QStringLiteral("No project selected")});
                // A double click opens the line.
                QListWidgetItem* item = list->item(0);
                Q_EMIT list->itemDoubleClicked(item);
            });
            dialog.run(request);
            QVERIFY(request.execute);
            // Only the folder is compared, since row 0 may be either file of m_two. It also shows
            // that the location chosen in the first run still applies in the second.
            QCOMPARE(request.filename.left(m_two.size()), m_two);
        }
        // Read after the dialog's scope has closed, so these are the values it left on disk. The
        // filter is kept as a folder path, not as an index into the box.
        const IniFile back(SettingsFileName(rig.core.settings));
        QCOMPARE(back.readInteger(QStringLiteral("browseproject"), QStringLiteral("sortby"), -1), 3);
        QCOMPARE(back.readString(QStringLiteral("browseproject"), QStringLiteral("locationfilter")), m_two);
        QCOMPARE(back.readInteger(QStringLiteral("browseproject"), QStringLiteral("hc1w3"), -1), 77);
        QVERIFY(back.valueExists(QStringLiteral("browseproject"), QStringLiteral("width")));
    }

    void bindingsConnectTheMainWindowsActions()
    {
        SessionRig rig;
        MainActions actions;
        using A = MainAction;
        // These actions are expected to be enabled right after binding, although no project is
        // open yet.
        const QList<MainAction> items{A::NewProject,
                                      A::OpenProject,
                                      A::SaveProject,
                                      A::SaveProjectAs,
                                      A::CloseProject,
                                      A::ProjectInformation,
                                      A::ResetProjectLocation,
                                      A::Recent0,
                                      A::Recent1,
                                      A::Recent2,
                                      A::Recent3};
        // Qt reads a single ampersand in an action's text as a shortcut marker, so the name must
        // appear doubled in the menu while the path used for opening keeps one.
        const QString file = m_one + QStringLiteral("/A&B.hrp");
        writeProjectFile(file, sampleProject(QStringLiteral("AB"), QStringLiteral("alice")));
        // Set before binding, because the text of Recent1 is checked without a refresh in between.
        rig.core.settings.recent1 = file;
        BindSessionActions(actions, rig.core);
        for (MainAction item : items)
            QVERIFY2(actions[item]->isEnabled(), MainActions::spec(item).objectName);
        QCOMPARE(actions[A::Recent0]->text(), QStringLiteral("[no project]"));
        QCOMPARE(actions[A::Recent1]->text(), m_one + QStringLiteral("/A&&B.hrp"));

        // The action stays enabled without a project; triggering it reports the error instead of
        // doing nothing.
        actions[A::CloseProject]->trigger();
        QCOMPARE(rig.prompt.texts(Kind::Error), QStringList{QStringLiteral("No project open.")});
        actions[A::Recent1]->trigger();
        QCOMPARE(rig.core.project.name, QStringLiteral("AB"));
        // Opening alone is not relied on to change the menu: the list is updated first, then
        // refresh() brings the new text to the actions, and the opened file takes the place of
        // "[no project]".
        ProjectSession(rig.core).updateRecentList();
        rig.core.refresh();
        QCOMPARE(actions[A::Recent0]->text(), m_one + QStringLiteral("/A&&B.hrp"));
    }

    // Another user saved a change to a value changed here too: the window
    // names record, field and both values; each button settles it.
    void conflictingChangesAskWhichToKeep_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("executed");
        // Read only when executed is true, so its value in the cancel row has no effect.
        QTest::addColumn<bool>("keptMine");
        QTest::newRow("keep mine") << "btKeepMine" << true << true;
        QTest::newRow("keep theirs") << "btKeepTheirs" << true << false;
        QTest::newRow("cancel") << "btCancel" << false << false;
    }

    void conflictingChangesAskWhichToKeep()
    {
        QFETCH(QString, button);
        QFETCH(bool, executed);
        QFETCH(bool, keptMine);
        Tf_mergeconflict dialog;
        MergeConflictRequest request;
        request.fileName = QStringLiteral("Tool.hrp");
        request.otherUser = QStringLiteral("bob");
        request.conflicts = {{QStringLiteral("revision \"1.2\""), QStringLiteral("description"), QStringLiteral("mine"),
                              QStringLiteral("theirs")}};
        // Collected while the window is up and checked after run(), so the button is clicked and
        // the dialog closes even if the text is wrong.
        QString shown;
        whileShown(&dialog, [&] {
            shown = child<QLabel>(&dialog, "lbIntro")->text() + u'\n'
                + child<QPlainTextEdit>(&dialog, "mmConflicts")->toPlainText();
            // The temporary byte array lives until the end of the full statement, so the pointer
            // from constData() stays valid during the lookup.
            QTest::mouseClick(child<QPushButton>(&dialog, button.toLatin1().constData()), Qt::LeftButton);
        });
        dialog.run(request);
        QVERIFY2(shown.startsWith(QStringLiteral("bob saved \"Tool.hrp\" after you opened it")), qPrintable(shown));
        // The intro comes first and the conflict list last, so the end of the joined text is the
        // line of the single conflict: record, field, own value, then the value in the file.
        QVERIFY2(shown.endsWith(QStringLiteral("revision \"1.2\", description: \"mine\" here, \"theirs\" in the file")),
                 qPrintable(shown));
        QCOMPARE(request.execute, executed);
        if (executed)
            QCOMPARE(request.keep, keptMine ? MergeKeep::Mine : MergeKeep::Theirs);
        // Enter keeps theirs: nothing another user saved goes by a reflex.
        QVERIFY(child<QPushButton>(&dialog, "btKeepTheirs")->isDefault());
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file; without
// it the meta-object code would be missing at link time.
VELLUM_GUI_TEST_MAIN(TestSessionDialogs)
#include "tst_sessiondialogs.moc"
