// The revision dialog and the backup-locations dialog as a person uses
// them, and the main window's revision actions wired to the commands.

#include "../revision/revisiontesthelpers.h"
#include "app/dialogregistry.h"
#include "app/mainactions.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "components/columnlistbox.h"
#include "components/gradientbutton.h"
#include "components/language.h"
#include "components/memo.h"
#include "components/typededit.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "revision/backuplocations.h"
#include "revision/revisionbindings.h"
#include "revision/revisiondialogs.h"
#include "revision/verifyrevisionswindow.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace RevisionTest;
using Kind = ScriptedPrompt::Kind;

namespace {

// visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to the
// list. The list must be laid out already, which is why the callers click from inside whileShown.
void clickItem(TOrb_listbox* list, int row)
{
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// One path is shared by all tests of the run: init deletes the file, and the placement test writes
// it and reads it back.
QString settingsFile()
{
    return TestEnvironment::instance()->dataDir() + QStringLiteral("/settings.ini");
}

} // namespace

// Most tests here follow one pattern. A Fixture supplies the core with a scripted prompt, a
// request is filled in, whileShown is given the steps to perform, and only then does Execute or an
// action open the dialog. Those steps must end by closing the dialog, since Execute returns only
// after that. Results are then read from the request, the settings or the prompt's record. A
// failed check inside the steps leaves just the lambda, not the test function.
class TestRevisionDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init before and cleanup after each test function, and around each data row as
    // well.
    void init();
    void cleanup();
    void newRevision();
    void newRevisionLayoutKept();
    void updateKeepsTheName();
    void newRelease();
    void everyFieldOfTheFormHasItsWidget();
    void hoursFollowTheLocale();
    void placementAndNotesHeight();
    // Supplies the rows for notesHeightCorrection, which Qt Test finds by the shared name and the
    // _data suffix.
    void notesHeightCorrection_data();
    void notesHeightCorrection();
    void backupLocations();
    void actionsAndDeleteReleaseRule();
    void verifyWindowFromTheToolsMenu();
    void closingTheVerifyWindowStopsTheCheck();
};

// A stored placement or notes height from an earlier test would change the size of the next
// dialog, so each test starts without a settings file.
void TestRevisionDialogs::init()
{
    QFile::remove(settingsFile());
}

// The default locale belongs to the whole process. Without this reset the German one set by
// hoursFollowTheLocale would reach later tests, where "0.0" is expected in the hours box. Cleanup
// also runs when a test fails halfway.
void TestRevisionDialogs::cleanup()
{
    QLocale::setDefault(QLocale::c());
}

void TestRevisionDialogs::everyFieldOfTheFormHasItsWidget()
{
    // The form's fields are the table's; each has its widget, and no widget names another.
    Fixture f;
    Tf_newrevision dialog(f.core);
    // Comparing both lists catches a mismatch in either direction: a table row without a widget,
    // or a widget bound to a name the table does not have.
    const auto [shown, rows] = formFieldsAndRows(dialog, ProjectFields::revisionFields());
    QCOMPARE(shown, rows);
}

// Walks through a new revision by keyboard and mouse. The name in the request is offered as a
// proposal, but its description is dropped, because a new revision starts with an empty one. The
// modifier is left out of the request and still shows "alice".
void TestRevisionDialogs::newRevision()
{
    Fixture f;
    Tf_newrevision dialog(f.core);
    RevisionDialogRequest request;
    request.new_ = true;
    request.make_revision = true;
    request.revision.name = QStringLiteral("1.0");
    request.revision.description = QStringLiteral("stale^");
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Revision"));
        QCOMPARE(child<TOrb_grbutton>(&dialog, "btMain")->text(), QStringLiteral("Create"));
        auto* name = child<TOrb_edit>(&dialog, "edName");
        QCOMPARE(name->text(), QStringLiteral("1.0"));
        // Focus arrives through the event loop after the dialog is shown, so it is polled for
        // instead of being checked once.
        QTRY_VERIFY(name->hasFocus());
        QCOMPARE(child<TOrb_edit>(&dialog, "edModifier")->text(), QStringLiteral("alice"));
        QCOMPARE(child<TOrb_edit>(&dialog, "edHours")->text(), QStringLiteral("0.0"));
        // The label is compared with a second reading of the clock, and so is the date after the
        // dialog has closed. Both need Clock to stand still during the test.
        QCOMPARE(child<QLabel>(&dialog, "lbDate")->text(), LocaleFormat::DateTimeToStr(Clock::now()));
        auto* description = child<TOrb_memo>(&dialog, "meDescription");
        QVERIFY(description->Lines().isEmpty());

        // Enter in a one-line box goes on to the description.
        QTest::keyClick(name, Qt::Key_End);
        QTest::keyClicks(name, QStringLiteral("1"));
        // btMain is the default button, so a Return that got through to the dialog would accept
        // the form too early. In the description the same key has to start a new line.
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_VERIFY(description->hasFocus());
        QTest::keyClicks(description, QStringLiteral("Line one"));
        QTest::keyClick(description, Qt::Key_Return);
        QTest::keyClicks(description, QStringLiteral("Line two"));
        auto* hours = child<TOrb_edit>(&dialog, "edHours");
        hours->setFocus();
        hours->selectAll();
        // Without the refused letter the box holds "2.27", which comes back rounded to 2.3.
        QTest::keyClicks(hours, QStringLiteral("2x.27")); // the letter is refused
        child<TOrb_edit>(&dialog, "edTestedBy")->setText(QStringLiteral("tess"));
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btMain"), Qt::LeftButton);
    });
    dialog.Execute(request);
    QVERIFY(request.execute);
    // The dialog clears the make flag it has served and reports acceptance in execute instead.
    QVERIFY(!request.make_revision);
    QCOMPARE(request.revision.name, QStringLiteral("1.01"));
    // The record keeps a text as one string in which "^" ends each line, the last one included.
    // Two lines therefore give two marks.
    QCOMPARE(request.revision.description, QStringLiteral("Line one^Line two^"));
    QCOMPARE(request.revision.hours, 2.3); // one decimal
    QCOMPARE(request.revision.testedby, QStringLiteral("tess"));
    QCOMPARE(request.revision.modifier, QStringLiteral("alice"));
    QCOMPARE(request.revision.date, Clock::now());
}

// The layout comes from a Designer file; Tab, the language keys and the
// form's fields are what they always were.
void TestRevisionDialogs::newRevisionLayoutKept()
{
    Fixture f;
    Tf_newrevision dialog(f.core);
    QVERIFY(dialog.findChild<QLayout*>(QStringLiteral("fields")));
    // The focus chain is a ring through all child widgets, so the walk ends when it is back at the
    // dialog. Filtering on the Tab bit drops labels and containers, and also keeps widgets whose
    // policy allows both Tab and click.
    QStringList chain;
    QWidget* at = &dialog;
    do {
        at = at->nextInFocusChain();
        if (at->focusPolicy() & Qt::TabFocus)
            chain << at->objectName();
    } while (at != &dialog);
    QCOMPARE(chain,
             (QStringList{"edName", "edModifier", "edHours", "meDescription", "meNotes", "edTestedBy", "edAcceptedBy",
                          "btMain", "btCancel"}));
    // The keys are built from class and widget names, so renaming a widget in the form would cut
    // it off from its translations. The entries starting with "text" hold the titles and button
    // captions that change with the kind of request, which is why btMain has no key of its own.
    TOrb_Language language;
    language.RetrieveTexts();
    QStringList keys;
    for (const QString& line : std::as_const(language.All)) {
        if (line.startsWith(QLatin1String("Tf_newrevision.")))
            keys << line;
    }
    // Sorting makes the comparison independent of the order in which the texts were collected.
    keys.sort();
    QCOMPARE(keys,
             (QStringList{
                 "Tf_newrevision.btCancel.Caption=Cancel",
                 "Tf_newrevision.lbAcceptedBy.Caption=Accepted by:", "Tf_newrevision.lbAndNotes.Caption=and Notes",
                 "Tf_newrevision.lbDateCaption.Caption=Date", "Tf_newrevision.lbDescription.Caption=Description",
                 "Tf_newrevision.lbHours.Caption=Hours:", "Tf_newrevision.lbModifiedBy.Caption=Modified by",
                 "Tf_newrevision.lbNewName.Caption=New Name",
                 "Tf_newrevision.lbTestedBy.Caption=Tested by:", "Tf_newrevision.textApply.Caption=Apply",
                 "Tf_newrevision.textCreate.Caption=Create", "Tf_newrevision.textNewRelease.Caption=New Release",
                 "Tf_newrevision.textNewRevision.Caption=New Revision", "Tf_newrevision.textRelease.Caption=Release",
                 "Tf_newrevision.textReleaseInformation.Caption=Release Information",
                 "Tf_newrevision.textRevisionInformation.Caption=Revision Information"}));
    // The dynamic property "field" ties a widget to a field of the form. It is read from all
    // children, so a property put on a wrong widget shows up as an extra entry.
    QStringList fields;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (w->property("field").isValid())
            fields << w->objectName() + u'=' + w->property("field").toString();
    }
    fields.sort();
    QCOMPARE(fields,
             (QStringList{"edAcceptedBy=accepted-by", "edHours=hours", "edModifier=modified-by", "edName=name",
                          "edTestedBy=tested-by", "meDescription=description", "meNotes=notes"}));
    // No request has been executed yet: these are the states the dialog has straight after
    // construction.
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New Revision"));
    QVERIFY(dialog.isModal());
    QCOMPARE(child<QPushButton>(&dialog, "btMain")->text(), QStringLiteral("Create"));
    QVERIFY(child<QPushButton>(&dialog, "btMain")->isDefault());
}

// The same dialog opened for an existing revision. With new_ left unset the stored texts are
// loaded, title and button change, and a locked name sends the first focus to the description.
void TestRevisionDialogs::updateKeepsTheName()
{
    Fixture f;
    Tf_newrevision dialog(f.core);
    RevisionDialogRequest request;
    request.make_revision = true;
    request.nameeditable = false;
    request.revision.name = QStringLiteral("2.0");
    request.revision.modifier = QStringLiteral("alice");
    request.revision.description = QStringLiteral("one^two^");
    request.revision.notes = QStringLiteral("n^");
    request.revision.hours = 4;
    request.revision.acceptedby = QStringLiteral("andy");
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Revision Information"));
        QCOMPARE(child<TOrb_grbutton>(&dialog, "btMain")->text(), QStringLiteral("Apply"));
        QVERIFY(!child<TOrb_edit>(&dialog, "edName")->isEnabled());
        QTRY_VERIFY(child<TOrb_memo>(&dialog, "meDescription")->hasFocus());
        QCOMPARE(child<TOrb_memo>(&dialog, "meDescription")->Lines(), (QStringList{"one", "two"}));
        QCOMPARE(child<TOrb_memo>(&dialog, "meNotes")->Lines(), QStringList{"n"});
        QCOMPARE(child<TOrb_edit>(&dialog, "edHours")->text(), QStringLiteral("4.0"));
        QCOMPARE(child<TOrb_edit>(&dialog, "edAcceptedBy")->text(), QStringLiteral("andy"));
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btCancel"), Qt::LeftButton);
    });
    dialog.Execute(request);
    // Cancel leaves execute false and the request's texts as they were.
    QVERIFY(!request.execute);
    QCOMPARE(request.revision.description, QStringLiteral("one^two^"));
    // The name box was disabled for this request only. It must be enabled again afterwards, since
    // a registered dialog object can be shown for further requests.
    QVERIFY(child<TOrb_edit>(&dialog, "edName")->isEnabled());
}

// A release goes through the same form, chosen by make_release. Notes and tester given in the
// request appear in their boxes, while the description is typed by the user.
void TestRevisionDialogs::newRelease()
{
    Fixture f;
    Tf_newrevision dialog(f.core);
    RevisionDialogRequest request;
    request.new_ = true;
    request.make_release = true;
    request.release.name = QStringLiteral("1.0");
    request.release.revision = QStringLiteral("1.0");
    request.release.notes = QStringLiteral("Revision 1.0^");
    request.release.testedby = QStringLiteral("tess");
    whileShown(&dialog, [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("New Release"));
        QCOMPARE(child<TOrb_grbutton>(&dialog, "btMain")->text(), QStringLiteral("Release"));
        QCOMPARE(child<TOrb_memo>(&dialog, "meNotes")->Lines(), QStringList{"Revision 1.0"});
        QVERIFY(child<TOrb_memo>(&dialog, "meDescription")->Lines().isEmpty());
        QCOMPARE(child<TOrb_edit>(&dialog, "edTestedBy")->text(), QStringLiteral("tess"));
        child<TOrb_memo>(&dialog, "meDescription")->SetLines({QStringLiteral("Shipped")});
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btMain"), Qt::LeftButton);
    });
    dialog.Execute(request);
    QVERIFY(request.execute);
    QVERIFY(!request.make_release);
    // The form has no box for the revision a release is made from, so the value has to pass
    // through the dialog untouched.
    QCOMPARE(request.release.revision, QStringLiteral("1.0"));
    QCOMPARE(request.release.description, QStringLiteral("Shipped^"));
    QCOMPARE(request.release.notes, QStringLiteral("Revision 1.0^"));
}

void TestRevisionDialogs::hoursFollowTheLocale()
{
    // The default locale is set before the dialog is built, because a QLocale takes the default at
    // the moment it is constructed.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Fixture f;
    Tf_newrevision dialog(f.core);
    RevisionDialogRequest request;
    request.new_ = true;
    request.make_revision = true;
    whileShown(&dialog, [&] {
        auto* hours = child<TOrb_edit>(&dialog, "edHours");
        QCOMPARE(hours->text(), QStringLiteral("0,0"));
        // The comma must be read as the decimal sign: "1,76" becomes 1.76 and is rounded to 1.8.
        hours->setText(QStringLiteral("1,76"));
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btMain"), Qt::LeftButton);
    });
    dialog.Execute(request);
    QCOMPARE(request.revision.hours, 1.8);
}

// Covers the round trip of the window placement: values are written to the settings file,
// corrected when the dialog opens, changed by hand, and read back after the dialog is gone.
void TestRevisionDialogs::placementAndNotesHeight()
{
    {
        IniFile ini(settingsFile());
        // A left edge of -40 would put part of the window off the screen, so it is moved to 0. The
        // other placement values are usable and must be taken unchanged.
        ini.writeInteger(QStringLiteral("revform"), QStringLiteral("left"), -40);
        ini.writeInteger(QStringLiteral("revform"), QStringLiteral("top"), 30);
        ini.writeInteger(QStringLiteral("revform"), QStringLiteral("width"), 600);
        ini.writeInteger(QStringLiteral("revform"), QStringLiteral("height"), 500);
        ini.writeInteger(QStringLiteral("revform"), QStringLiteral("notesheight"), 5000);
        QVERIFY(ini.save());
    }
    Fixture f;
    // Declared outside the block because the dialog and its splitter no longer exist when the
    // stored value is compared.
    int notes = 0;
    {
        Tf_newrevision dialog(f.core);
        QCOMPARE(dialog.geometry().left(), 0);
        QCOMPARE(dialog.geometry().top(), 30);
        QCOMPARE(dialog.geometry().size(), QSize(600, 500));
        RevisionDialogRequest request;
        request.new_ = true;
        request.make_revision = true;
        whileShown(&dialog, [&] {
            auto* splitter = child<QSplitter>(&dialog, "splitter");
            // Notes higher than the panel: both boxes get half of it.
            QVERIFY(qAbs(splitter->sizes().value(0) - splitter->sizes().value(1)) <= splitter->handleWidth() + 1);
            // The two sizes add up to the splitter's height less its handle. The result is read
            // back from the splitter, which may shift it to respect minimum heights.
            splitter->setSizes({splitter->height() - 80, 80 - splitter->handleWidth()});
            notes = splitter->sizes().value(1);
            // Rejecting the form discards the revision, but the layout must be stored all the
            // same.
            dialog.reject();
        });
        dialog.Execute(request);
    }
    const IniFile ini(settingsFile());
    QCOMPARE(ini.readInteger(QStringLiteral("revform"), QStringLiteral("notesheight"), -1), notes);
    QCOMPARE(ini.readInteger(QStringLiteral("revform"), QStringLiteral("width"), -1), 600);
}

void TestRevisionDialogs::notesHeightCorrection_data()
{
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("panel");
    QTest::addColumn<int>("expected");
    // With a panel of 300 and 6 as the third argument, notes of 284 leave 16 and are kept, while
    // 290 leaves only 10 and is replaced by half the panel, 150. The same half is used for notes
    // higher than the panel and for -1, the value of a height that was never stored.
    QTest::newRow("fits") << 100 << 300 << 100;
    QTest::newRow("description too low") << 290 << 300 << 150;
    QTest::newRow("description just high enough") << 284 << 300 << 284;
    QTest::newRow("higher than the panel") << 400 << 300 << 150;
    QTest::newRow("never stored") << -1 << 300 << 150;
}

void TestRevisionDialogs::notesHeightCorrection()
{
    QFETCH(int, notes);
    QFETCH(int, panel);
    QFETCH(int, expected);
    QCOMPARE(Tf_newrevision::CorrectNotesHeight(notes, panel, 6), expected);
}

// Runs the whole life of the list in one session, so each step builds on the rows left by the one
// before. The dialog starts with two rows, and two different ones must be in the settings at the
// end.
void TestRevisionDialogs::backupLocations()
{
    Fixture f;
    f.core.settings.backuplocation = {f.backup, f.source};
    // The number of locations is stored beside the list itself, so a test that fills one has to
    // set the other to match.
    f.core.settings.backuplocations = 2;
    Tf_backuplocations dialog(f.core);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Project Backup Location(s)"));
    BackupLocationsRequest request;
    whileShown(&dialog, [&] {
        auto* list = child<TOrb_listbox>(&dialog, "lbLocations");
        auto* field = child<TOrb_edit>(&dialog, "edLocation");
        QCOMPARE(list->Items(), (QStringList{f.backup, f.source}));
        QVERIFY(field->text().isEmpty());

        // Nothing selected: Modify, Delete and Explore do nothing.
        field->setText(QStringLiteral("/x"));
        for (const char* name : {"btModify", "btDelete", "btExplore"})
            QTest::mouseClick(child<TOrb_grbutton>(&dialog, name), Qt::LeftButton);
        QVERIFY(f.prompt.entries().isEmpty());
        QCOMPARE(list->Count(), 2);

        clickItem(list, 1);
        // Selecting a row copies it to the edit field. Add then meets a path that is already
        // listed, and the count of 3 after the next Add shows that the duplicate was not taken.
        QCOMPARE(field->text(), f.source);
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btAdd"), Qt::LeftButton);
        QCOMPARE(f.prompt.texts(Kind::Warning), QStringList{"Already listed as backup location."});

        field->setText(f.root + QStringLiteral("/third"));
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btAdd"), Qt::LeftButton);
        QCOMPARE(list->Count(), 3);
        QVERIFY(field->text().isEmpty());

        clickItem(list, 0);
        // The field is changed after the row is clicked, since a click would overwrite it. Modify
        // then replaces the selected row with the field's text.
        field->setText(f.root + QStringLiteral("/first"));
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btModify"), Qt::LeftButton);
        QCOMPARE(list->GetItem(0), f.root + QStringLiteral("/first"));

        // Rows are now first, source and third, so row 1 is the source folder. Explore only leaves
        // a record in the fixture's desktop, and Delete acts on the same selection.
        clickItem(list, 1);
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btExplore"), Qt::LeftButton);
        QCOMPARE(f.desktop->requests, QStringList{QStringLiteral("explore ") + f.source});
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btDelete"), Qt::LeftButton);
        QCOMPARE(list->Items(), (QStringList{f.root + QStringLiteral("/first"), f.root + QStringLiteral("/third")}));

        // The answer must be queued before the click, because the folder question is asked while
        // the click is being handled. Browse fills the field only; the chosen folder does not join
        // the list until Add is pressed.
        f.prompt.answerFolder(f.backup);
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btBrowse"), Qt::LeftButton);
        QCOMPARE(field->text(), f.backup);
        QCOMPARE(f.prompt.texts(Kind::Folder), QStringList{"Select Backup Location"});
        // A newcomer is told what the list is for, and leaves with Close.
        auto* explain = child<QLabel>(&dialog, "lbExplain");
        QVERIFY(explain->isVisible());
        QVERIFY(explain->text().startsWith(QLatin1String("A backup location is a folder")));
        QTest::mouseClick(child<TOrb_grbutton>(&dialog, "btClose"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    });
    dialog.Execute(request);
    QCOMPARE(f.core.settings.backuplocation,
             (QVector<QString>{f.root + QStringLiteral("/first"), f.root + QStringLiteral("/third")}));
    // One message for each change that succeeded, in the order they were made. The refused
    // duplicate and the clicks without a selection add none.
    QCOMPARE(f.prompt.texts(Kind::Information),
             (QStringList{"New backup location added.", "Backup location modified.", "Backup location removed."}));
}

void TestRevisionDialogs::actionsAndDeleteReleaseRule()
{
    Fixture f;
    QWidget parent;
    DialogRegistry registry;
    RegisterRevisionDialogs(registry, &parent, f.core);
    RevisionDialogRequest shown;
    shown.make_revision = true;
    // The dialogs are created as children of the given parent, which is how the tests reach them
    // and what deletes them at the end.
    auto* dialog = parent.findChild<Tf_newrevision*>();
    QVERIFY(dialog);
    QVERIFY(parent.findChild<Tf_backuplocations*>());
    whileShown(dialog, [dialog] { dialog->reject(); });
    // The registry picks the dialog by the type of the request and reports whether one was found.
    QVERIFY(registry.show(shown));

    MainActions actions;
    // On the heap because the main window takes ownership as soon as it becomes the central
    // widget. The model is declared before the window, so it outlives the view that uses it.
    auto* grid = new QTableView;
    QStandardItemModel model(2, 1);
    grid->setModel(&model);
    QMainWindow window;
    window.setCentralWidget(grid);
    window.resize(400, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Binding connects the actions to the grid's selection. With nothing selected DeleteRelease
    // starts out disabled, while NewRevision needs no selection.
    BindRevisionActions(actions, f.core, grid);

    QAction* remove = actions[MainAction::DeleteRelease];
    QVERIFY(!remove->isEnabled());
    QVERIFY(actions[MainAction::NewRevision]->isEnabled());

    // Row 0 is the latest release, made by alice; row 1 was made by bob.
    f.core.project.creator = QStringLiteral("carl");
    treleaserecord r;
    r.name = QStringLiteral("old");
    r.modifier = QStringLiteral("bob");
    // Releases are listed newest first: the record added last becomes row 0. The model supplies
    // only rows to click on, and the names come from the project.
    AddRelease(f.core.project, r);
    r.name = QStringLiteral("new");
    r.modifier = QStringLiteral("alice");
    AddRelease(f.core.project, r);
    // The cell's rectangle is in viewport coordinates and exists only once the view is laid out,
    // so the window has to be exposed before this is used.
    const auto press = [grid, &model](int row) {
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model.index(row, 0)).center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model.index(row, 0)).center());
    };
    press(0);
    QVERIFY(remove->isEnabled());
    press(1);
    QVERIFY(!remove->isEnabled());

    // A menu item runs its command.
    QTest::qWait(0);
    // The command asks its question inside trigger, so the answer has to be waiting. Here the
    // prompt answers in place of the real dialog, and the source folder needs a file to put in the
    // archive.
    answerRevisionDialog(f.prompt, QStringLiteral("alice"), {QStringLiteral("1.0")});
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "a\n"));
    actions[MainAction::NewRevision]->trigger();
    QCOMPARE(f.core.project.revision.size(), 1);
    QVERIFY(QFileInfo(f.archive(QStringLiteral("1.0"))).isFile());
    // An empty file name stands for a cancelled choice: the export must have asked exactly once
    // and then stop.
    f.prompt.answerFile(QString());
    actions[MainAction::ExportRevisionHistory]->trigger();
    QCOMPARE(f.prompt.texts(Kind::SaveFile).size(), 1);
}

// Tools > Verify Revisions: the check runs in the window, which ends with
// the report and a Close button; Cancel at once stops it without a hang.
void TestRevisionDialogs::verifyWindowFromTheToolsMenu()
{
    Fixture f;
    QVERIFY(writeFile(f.source + QStringLiteral("/a.txt"), "a\n"));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    QVERIFY(f.makeRevision(QStringLiteral("1.1")));
    QFile damaged(f.archive(QStringLiteral("1.1")));
    // Half an archive cannot pass the check. Only revision 1.1 is damaged, so the report has to
    // show one good result and one problem.
    QVERIFY(damaged.resize(damaged.size() / 2));

    QWidget parent;
    DialogRegistry registry;
    RegisterRevisionDialogs(registry, &parent, f.core);
    MainActions actions;
    QTableView grid;
    BindRevisionActions(actions, f.core, &grid);
    auto* window = parent.findChild<Tf_verifyrevisions*>();
    QVERIFY(window);
    auto* button = child<QPushButton>(window, "btCancel");

    // Filled inside the lambda and checked after trigger returns, so that a failed check cannot
    // keep the window from being closed.
    QString status;
    QString report;
    whileShown(window, [&] {
        QTRY_COMPARE(button->text(), QStringLiteral("Close"));
        status = child<QLabel>(window, "lbArchive")->text();
        report = child<QPlainTextEdit>(window, "meReport")->toPlainText();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    // Passes the command's request on to the registry, so the real window opens instead of a
    // scripted answer. It is set again before the second trigger.
    f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });
    actions[MainAction::VerifyRevisions]->trigger();
    QCOMPARE(status, QStringLiteral("Problems found."));
    QVERIFY2(report.startsWith(QStringLiteral("Revision \"1.0\": OK (1 entry).")), qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Revision \"1.1\"")), qPrintable(report));
    QVERIFY(!window->isVisible());

    whileShown(window, [&] {
        // One button has two roles. The first click stops the check, and only when its text has
        // changed to "Close" does the second click end the window.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(button->text(), QStringLiteral("Close"));
        QVERIFY(button->isEnabled());
        status = child<QLabel>(window, "lbArchive")->text();
        QTest::mouseClick(button, Qt::LeftButton);
    });
    f.prompt.answerDialog([&](DialogRequest& r) { QVERIFY(registry.show(r)); });
    actions[MainAction::VerifyRevisions]->trigger();
    // Which one depends on how far the check got before the click.
    QVERIFY2(status == QLatin1String("Cancelled.") || status == QLatin1String("Problems found."), qPrintable(status));
    QVERIFY(!window->isVisible());
}

// Escape (as the title bar's close) while the check runs stops it at its
// next safe point, and the window goes once it has stopped.
void TestRevisionDialogs::closingTheVerifyWindowStopsTheCheck()
{
    Fixture f;
    // Noise hardly compresses, so the archive stays near 1 MiB and each pass over it takes real
    // time.
    QVERIFY(writeFile(f.source + QStringLiteral("/a.bin"), NoiseBytes(1 << 20, 1)));
    QVERIFY(f.makeRevision(QStringLiteral("1.0")));
    // One archive many times over: a check that runs for many seconds.
    const RevisionVerifier::Target target{QStringLiteral("1.0"), f.archive(QStringLiteral("1.0"))};
    const RevisionVerifier verifier(QVector<RevisionVerifier::Target>(100000, target), {});
    Tf_verifyrevisions window;
    VerifyRevisionsRequest request;
    // The request holds just a pointer, so the verifier must live until Execute has returned.
    request.verifier = &verifier;
    bool goneAtOnce = false;
    whileShown(&window, [&] {
        // Progress shows: the check is under way.
        QTRY_VERIFY(!child<QLabel>(&window, "lbArchive")->text().isEmpty());
        QTest::keyClick(&window, Qt::Key_Escape);
        // Read directly after the key press, with no turn of the event loop between. The check has
        // to be stopped and the window hidden while Escape is still being handled.
        goneAtOnce = !window.isVisible();
    });
    window.Execute(request);
    QVERIFY(goneAtOnce);
    QVERIFY(request.report.cancelled);
    // A cancelled report still has an entry for each target. Those the check never reached stay
    // NotChecked, as the last of the 100000 must be.
    QCOMPARE(request.report.revisions.size(), 100000);
    QCOMPARE(request.report.revisions.last().state, RevisionVerdict::State::NotChecked);
    QCOMPARE(child<QLabel>(&window, "lbArchive")->text(), QStringLiteral("Cancelled."));
}

VELLUM_GUI_TEST_MAIN(TestRevisionDialogs)
#include "tst_revisiondialogs.moc"
