// Language files: the texts a window collects, a translation read back and
// applied, what stays untranslated, and the files written for translators.
// A small window of every kind of text is the fixture.

#include "common/languagetexts.h"
#include "common/textfiles.h"
#include "components/headercontrol.h"
#include "components/language.h"
#include "guitestmain.h"

#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

// Builds real widgets in a Fixture, hands them to a TOrb_Language through its Windows callback,
// and compares the collected key=text lines, the widget texts after OpenLanguage and the files
// written back. Language files live in a temporary directory that init replaces before each test
// function and each data row, so file names can be reused freely. The Fixture has to outlive the
// language that uses it, because the callback refers to its widgets. The merge test at the end
// needs no widgets: it checks a bulk merge against the same changes made one line at a time.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields a marker text instead of an empty array, so a comparison
    // tells a missing file from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Neither helper opens in text mode, so the CR LF pairs and byte-order marks a test spells out
// reach the disk unchanged. A short or failed write returns false, which the callers check with
// QVERIFY.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// A window with one of each: captions, a title, hints, things never
// collected, a data label, tabs, a header strip, a menu and a dialog.
struct Fixture
{
    // The one widget held by value. The pointers below belong to it through Qt's parent chain and
    // are deleted with it, so they need no cleanup and must not be used after the Fixture is gone.
    QWidget window;
    QLabel* caption;
    QPushButton* button;
    QLabel* data;
    QGroupBox* group;
    QTabWidget* tabs;
    TOrb_headercontrol* header;
    QMenu* menu;
    QAction* item;
    QDialog* dialog;
    QLabel* dialogLabel;

    // The order of construction matters: the list expected in collectsEveryTextOnce names the
    // texts in this same order, window first and dialog last. A new named text here also changes
    // the totals of 13 and 12 that several tests check.
    Fixture()
    {
        window.setObjectName(QStringLiteral("f_main"));
        window.setWindowTitle(QStringLiteral("Vellum"));
        auto* layout = new QVBoxLayout(&window);
        caption = new QLabel(QStringLiteral("Latest Revision"), &window);
        caption->setObjectName(QStringLiteral("captionLatest"));
        button = new QPushButton(QStringLiteral("&Distribute"), &window);
        button->setObjectName(QStringLiteral("Orb_grbutton1"));
        // The same digits as labelNumber below, but as a hint: this one is collected, the label's
        // caption is not.
        button->setToolTip(QStringLiteral("21"));
        auto* placeholder = new QLabel(QStringLiteral("labelPlaceholder"), &window);
        placeholder->setObjectName(QStringLiteral("labelPlaceholder"));
        auto* dash = new QLabel(QStringLiteral("-"), &window);
        dash->setObjectName(QStringLiteral("labelDash"));
        auto* number = new QLabel(QStringLiteral("21"), &window);
        number->setObjectName(QStringLiteral("labelNumber"));
        new QLabel(QStringLiteral("Nobody's name"), &window);
        data = new QLabel(QStringLiteral("Tool"), &window);
        data->setObjectName(QStringLiteral("labelName"));
        // The label has a name and an ordinary word as its text, so this mark is the only thing
        // that sets it apart from a caption to translate.
        TOrb_Language::SetTranslated(data, false);
        group = new QGroupBox(QStringLiteral("Project"), &window);
        group->setObjectName(QStringLiteral("groupProject"));
        auto* inner = new QLabel(QStringLiteral("Name"), group);
        inner->setObjectName(QStringLiteral("captionName"));
        // The line break is deliberate. An entry takes one line of the file, so the break has to
        // be written as a backslash and an n and turned back when a translation is applied.
        inner->setToolTip(QStringLiteral("The project's name\nas typed"));
        tabs = new QTabWidget(&window);
        tabs->setObjectName(QStringLiteral("pages"));
        // Created without a parent, since addTab hands the page over to the tab widget. The tab's
        // text is filed under the page's name, pageNotes, and not under the tab widget's name,
        // pages.
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("pageNotes"));
        tabs->addTab(page, QStringLiteral("Notes"));
        header = new TOrb_headercontrol(&window);
        header->setObjectName(QStringLiteral("headerRevisions"));
        // The two sections share a single entry, in which each title is followed by a caret:
        // Date^By^.
        header->AddSection(QStringLiteral("Date"), 100);
        header->AddSection(QStringLiteral("By"), 100);
        menu = new QMenu(QStringLiteral("&File"), &window);
        menu->setObjectName(QStringLiteral("menuFile"));
        item = menu->addAction(QStringLiteral("E&xit"));
        item->setObjectName(QStringLiteral("actionExit"));
        // The separator gets a name so that it is left out for being a separator, not for lacking
        // a name.
        menu->addSeparator()->setObjectName(QStringLiteral("separator"));
        // Although the dialog is a child of the window, its label is filed under f_find and not
        // under f_main: a text belongs to the nearest window above it.
        dialog = new QDialog(&window);
        dialog->setObjectName(QStringLiteral("f_find"));
        dialog->setWindowTitle(QStringLiteral("Find"));
        dialogLabel = new QLabel(QStringLiteral("Find what:"), dialog);
        dialogLabel->setObjectName(QStringLiteral("labelFindWhat"));
        // The element type is spelled out because the pointers have different classes and no
        // common type could be deduced. Widgets left out of the layout are still children of the
        // window and are still looked at.
        for (QWidget* w : std::initializer_list<QWidget*>{caption, button, data, group, tabs, header})
            layout->addWidget(w);
    }

    // The callback keeps a pointer to this Fixture and builds the list anew at each call. The
    // tests therefore declare the Fixture before the language, so that the language is destroyed
    // first.
    void useIn(TOrb_Language& language)
    {
        language.Windows = [this] { return QList<QWidget*>{&window, dialog}; };
    }
};

} // namespace

// Qt Test runs the private slots as tests, apart from init, which it calls before each of them,
// and the slots ending in _data, which supply the rows for the test of the same name.
class TestLanguage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void collectsEveryTextOnce();
    void appliesATranslation();
    void untranslatedTextsForTranslators();
    void missingFileChangesNothing();
    void brokenFiles_data();
    void brokenFiles();
    void unreadableFiles_data();
    void unreadableFiles();
    void runTimeTextsAreDeclared();
    void mergeKeepsTheOrderOfOneByOne_data();
    void mergeKeepsTheOrderOfOneByOne();

private:
    // Held by pointer because a QTemporaryDir cannot be assigned anew; replacing the object also
    // removes the previous directory and its files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestLanguage::init()
{
    // Rows of one test need this too: unreadableFiles uses the same file name in both rows, and
    // mkfifo fails when the name already exists.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestLanguage::collectsEveryTextOnce()
{
    Fixture f;
    TOrb_Language language;
    f.useIn(language);
    QVERIFY(language.RetrieveTexts());
    // Never: a caption equal to the name, "-", digits only, an unnamed
    // label, data, a separator. A hint is taken whatever it holds.
    QCOMPARE(language.All,
             (QStringList{
                 "Application.f_main.Caption=Vellum",
                 "f_main.captionLatest.Caption=Latest Revision",
                 "f_main.Orb_grbutton1.Caption=&Distribute",
                 "f_main.Orb_grbutton1.Hint=21",
                 "f_main.groupProject.Caption=Project",
                 "f_main.captionName.Caption=Name",
                 "f_main.captionName.Hint=The project's name\\nas typed",
                 "f_main.pageNotes.Caption=Notes",
                 "f_main.headerRevisions.Text=Date^By^",
                 "f_main.menuFile.Caption=&File",
                 "f_main.actionExit.Caption=E&xit",
                 "Application.f_find.Caption=Find",
                 "f_find.labelFindWhat.Caption=Find what:",
             }));
    // Collecting again starts over.
    QVERIFY(language.RetrieveTexts());
    // Appending to the first result instead of clearing it would give 26.
    QCOMPARE(language.All.size(), 13);

    const QString file = m_dir->filePath(QStringLiteral("All.lng"));
    QVERIFY(language.SaveLanguage(file));
    // Saved files are UTF-8 without a byte-order mark, with CR LF after each line including the
    // last.
    QCOMPARE(readFile(file), (language.All.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void TestLanguage::appliesATranslation()
{
    Fixture f;
    TOrb_Language language;
    f.useIn(language);
    const QString file = m_dir->filePath(QStringLiteral("Deutsch.lng"));
    // A byte-order mark, blanks around "=", keys in another case, an empty
    // text and a line for a window that does not exist.
    QVERIFY(writeFile(file,
                      "\xEF\xBB\xBF"
                      "application.F_MAIN.caption = Vellum (Deutsch)\r\n"
                      "f_main.captionLatest.Caption=Letzte Revision\r\n"
                      "f_main.Orb_grbutton1.Caption=&Verteilen\r\n"
                      "f_main.captionName.Caption=\r\n"
                      "f_main.captionName.Hint=Der Name\\ndes Projekts\r\n"
                      "f_main.pageNotes.Caption=Notizen\r\n"
                      "f_main.headerRevisions.Text=Datum^Von^\r\n"
                      "f_main.menuFile.Caption=&Datei\r\n"
                      "f_main.actionExit.Caption=&Beenden\r\n"
                      "f_find.labelFindWhat.Caption=Suchen nach: äöü\r\n"
                      "f_gone.labelX.Caption=Weg\r\n"));
    QVERIFY(language.OpenLanguage(file, true));

    QCOMPARE(f.window.windowTitle(), QStringLiteral("Vellum (Deutsch)"));
    QCOMPARE(f.caption->text(), QStringLiteral("Letzte Revision"));
    QCOMPARE(f.button->text(), QStringLiteral("&Verteilen"));
    // The file gives this key with nothing after the equals sign. An empty text leaves the label
    // as it was instead of blanking it.
    QCOMPARE(f.group->findChild<QLabel*>(QStringLiteral("captionName"))->text(), QStringLiteral("Name"));
    // The backslash and n in the file have become a real line break again.
    QCOMPARE(f.group->findChild<QLabel*>(QStringLiteral("captionName"))->toolTip(),
             QStringLiteral("Der Name\ndes Projekts"));
    QCOMPARE(f.tabs->tabText(0), QStringLiteral("Notizen"));
    QCOMPARE(f.header->SectionText(0), QStringLiteral("Datum"));
    QCOMPARE(f.header->SectionText(1), QStringLiteral("Von"));
    QCOMPARE(f.menu->title(), QStringLiteral("&Datei"));
    QCOMPARE(f.item->text(), QStringLiteral("&Beenden"));
    QCOMPARE(f.dialogLabel->text(), QStringLiteral("Suchen nach: äöü"));
    QCOMPARE(f.data->text(), QStringLiteral("Tool"));
    // What the file does not translate is listed with its current text.
    QCOMPARE(language.UnTranslated,
             (QStringList{
                 "f_main.Orb_grbutton1.Hint=21",
                 "f_main.groupProject.Caption=Project",
                 "Application.f_find.Caption=Find",
             }));
}

void TestLanguage::untranslatedTextsForTranslators()
{
    Fixture f;
    TOrb_Language language;
    f.useIn(language);
    const QString file = m_dir->filePath(QStringLiteral("Suomi.lng"));
    // Written in UTF-16 with its mark and LF: the additions keep that form.
    TextFileLines initial{{QStringLiteral("f_main.groupProject.Caption=Projekti")}, {}};
    // Set before writing, so that the file starts out in a form different from the UTF-8 and CR LF
    // that SaveLanguage uses; an append that fell back to those would show in the two format
    // checks below.
    initial.format.marked = QStringConverter::Utf16LE;
    QVERIFY(WriteTextLines(file, initial));
    QVERIFY(language.OpenLanguage(file, true));
    QCOMPARE(f.group->title(), QStringLiteral("Projekti"));
    // The file translates one of the thirteen texts.
    QCOMPARE(language.UnTranslated.size(), 12);

    QVERIFY(language.AppendUnTranslated(file));
    // The repeat is the point: the language still holds its list of twelve, but the file already
    // has those keys. The call succeeds all the same and must not write them again.
    QVERIFY(language.AppendUnTranslated(file));
    TextFileLines read;
    QVERIFY(ReadTextLines(file, kMostStringsRead, read));
    QCOMPARE(read.format.marked, std::optional(QStringConverter::Utf16LE));
    QCOMPARE(read.format.lineBreak, QByteArray("\n"));
    const QStringList& lines = read.lines;
    // One line from the start plus twelve added ones; adding them twice would give 25.
    QCOMPARE(lines.size(), 13);
    QCOMPARE(lines.first(), QStringLiteral("f_main.groupProject.Caption=Projekti"));
    QCOMPARE(lines.count(QStringLiteral("f_main.captionLatest.Caption=Latest Revision")), 1);

    // Nothing untranslated any more: nothing to add.
    QVERIFY(language.OpenLanguage(file, true));
    // The added lines still carry the English text, yet their keys are now in the file, and that
    // alone makes them count as translated.
    QVERIFY(language.UnTranslated.isEmpty());
    QVERIFY(!language.AppendUnTranslated(file));
}

// A missing file is not an error: OpenLanguage returns true and the texts are still collected, so
// all thirteen end up as untranslated. Compare brokenFiles, where a file that exists but cannot be
// used makes it return false.
void TestLanguage::missingFileChangesNothing()
{
    Fixture f;
    TOrb_Language language;
    f.useIn(language);
    QVERIFY(language.OpenLanguage(m_dir->filePath(QStringLiteral("missing.lng")), true));
    QCOMPARE(language.All.size(), 13);
    QVERIFY(language.Translations.isEmpty());
    QCOMPARE(f.caption->text(), QStringLiteral("Latest Revision"));
    QCOMPARE(language.UnTranslated.size(), 13);
}

void TestLanguage::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("why");
    // The length is passed because the data contains zero bytes, at which a plain C string would
    // end. The data also has an equals sign, so it is refused for being binary and not for lacking
    // one.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR=\xff\xfe", 18) << "not a text file";
    QTest::newRow("no key") << QByteArray("just some text\r\nand more\r\n") << "no line of the form key=text";
    // An equals sign alone is not enough; there must be a key before it.
    QTest::newRow("no key, only text after =") << QByteArray("=Anmelden\r\n") << "no line of the form key=text";
}

void TestLanguage::brokenFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, why);
    Fixture f;
    TOrb_Language language;
    f.useIn(language);
    const QString file = m_dir->filePath(QStringLiteral("Broken.lng"));
    QVERIFY(writeFile(file, content));
    QVERIFY(!language.OpenLanguage(file, true));
    QVERIFY2(language.LastError().contains(why), qPrintable(language.LastError()));
    // A refused file must leave the window as it was, so the texts are checked as well as the
    // return value.
    QCOMPARE(f.caption->text(), QStringLiteral("Latest Revision"));
    QCOMPARE(f.window.windowTitle(), QStringLiteral("Vellum"));
}

void TestLanguage::unreadableFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("larger than any translation") << "large"
                                                 << "larger than";
    // A pipe nobody writes to must not hold the start of the program.
    QTest::newRow("pipe") << "fifo"
                          << "not a regular file";
}

void TestLanguage::unreadableFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    Fixture f;
    TOrb_Language language;
    f.useIn(language);
    const QString file = m_dir->filePath(QStringLiteral("Deutsch.lng"));
    if (kind == QLatin1String("fifo")) {
        // Opening a pipe for reading normally waits for a writer, and none exists here. If the
        // kind of file were not checked first, this test would hang instead of failing.
        QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else {
        const QByteArray line("f_main.captionLatest.Caption=Letzte Revision\r\n");
        // The line is 46 bytes long, so the division gives 387517 copies, or 17825782 bytes, just
        // under 17 MiB. Each line is a valid translation, which leaves the size as the only reason
        // to refuse the file.
        QVERIFY(writeFile(file, line.repeated(17 * 1024 * 1024 / line.size())));
    }
    QVERIFY(!language.OpenLanguage(file, true));
    QVERIFY2(language.LastError().contains(why), qPrintable(language.LastError()));
    QCOMPARE(f.caption->text(), QStringLiteral("Latest Revision"));
}

// A text a window sets at run time is collected before it is ever shown,
// translated when a language is applied, and its places keep their values.
void TestLanguage::runTimeTextsAreDeclared()
{
    Fixture f;
    TOrb_texts texts(&f.window);
    // The first place occurs twice in the pattern, so a shown text has to be matched with the same
    // value at both spots.
    texts.add("textNew", QStringLiteral("New Project")).add("textFound", QStringLiteral("%1 of %2 found, %1 new."));
    TOrb_Language language;
    f.useIn(language);
    language.RetrieveTexts();
    QVERIFY(language.All.contains(QStringLiteral("f_main.textNew.Caption=New Project")));
    QVERIFY(language.All.contains(QStringLiteral("f_main.textFound.Caption=%1 of %2 found, %1 new.")));
    // No translation is loaded yet, so the text comes back unchanged.
    QCOMPARE(texts(QStringLiteral("3 of 12 found, 3 new.")), QStringLiteral("3 of 12 found, 3 new."));

    const QString file = m_dir->filePath(QStringLiteral("Deutsch.lng"));
    QVERIFY(writeFile(file,
                      "f_main.textNew.Caption=Neues Projekt\r\n"
                      "f_main.textFound.Caption=%2 durchsucht, %1 gefunden (%1 neu).\r\n"));
    QVERIFY(language.OpenLanguage(file, true));
    QCOMPARE(texts(QStringLiteral("New Project")), QStringLiteral("Neues Projekt"));
    QCOMPARE(texts.text("textNew"), QStringLiteral("Neues Projekt"));
    // Matching against the English pattern gives 3 for the first place and 12 for the second. The
    // translation swaps their order and repeats the first, so values must go in by number and not
    // by position.
    QCOMPARE(texts(QStringLiteral("3 of 12 found, 3 new.")), QStringLiteral("12 durchsucht, 3 gefunden (3 neu)."));
    // A value that merely looks like a pattern's part passes as it is.
    QCOMPARE(texts.value(QStringLiteral("Tool 1.3")), QStringLiteral("Tool 1.3"));
    // The list is static and not tied to this object. It has to be checked before the next call,
    // which adds to it; the declared texts and the value above have left no entry.
    QVERIFY(TOrb_texts::Undeclared().isEmpty());
    // A text nobody declared is shown in English, and noted.
    QCOMPARE(texts(QStringLiteral("Not declared")), QStringLiteral("Not declared"));
    // An entry holds the window's object name and the English text, which is enough to find the
    // place where the declaration is needed.
    QCOMPARE(TOrb_texts::Undeclared(), QStringList{"f_main: Not declared"});
}

// The rows hold no expected result, because the test works it out itself. They aim at cases where
// a bulk merge could drift from single steps: keys differing only in case, a key given twice, an
// empty text followed by a new one, and a text that itself contains an equals sign.
void TestLanguage::mergeKeepsTheOrderOfOneByOne_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("translations");
    QTest::newRow("replace, add, remove")
        << QStringList{"a.b.Caption=One", "a.c.Caption=Two", "a.d.Caption=Three"}
        << QStringList{"A.C.caption=Zwei", "a.e.Caption=Neu", "a.b.Caption=", "a.d.Caption=Drei"};
    QTest::newRow("removed, then given again")
        << QStringList{"a.b.Caption=One", "a.c.Caption=Two"}
        << QStringList{"a.b.Caption=", "a.b.Caption=Eins", "a.c.Caption=", "a.c.Caption="};
    QTest::newRow("a key twice in the file")
        << QStringList{"a.b.Caption=One"} << QStringList{"a.x.Caption=1", "a.X.Caption=2", "a.b.Caption=Eins"};
    QTest::newRow("lines without a key") << QStringList{"a.b.Caption=One"}
                                         << QStringList{"", "no key here", "=Eins", "a.b.Caption=Eins=1"};
}

void TestLanguage::mergeKeepsTheOrderOfOneByOne()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, translations);
    // A copy taken before the merge, since mergeTexts changes its first argument in place.
    QStringList expected = lines;
    for (const QString& line : std::as_const(translations)) {
        // setText is only given lines with a key; mergeTexts below gets the whole list and has to
        // pass over the others by itself.
        if (!LanguageTexts::keyOf(line).isEmpty())
            LanguageTexts::setText(expected, LanguageTexts::keyOf(line), LanguageTexts::textOf(line));
    }
    LanguageTexts::mergeTexts(lines, translations);
    // Compares whole lists, so the position of each line counts as well as its text.
    QCOMPARE(lines, expected);
    // Built from the merged lines, because the positions it returns must fit the list as it is
    // now.
    const LanguageTexts::KeyIndex index(lines);
    // Lines without a key are not skipped here, so the index and the plain search must also agree
    // on an empty key and on keys the merged list does not hold.
    for (const QString& line : std::as_const(translations)) {
        const QString key = LanguageTexts::keyOf(line);
        QCOMPARE(index.indexOf(key), LanguageTexts::indexOfKey(lines, key));
    }
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc file has
// to be included here, after the class.
VELLUM_GUI_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
