/*
 * Checks how project files in the backup locations become lines of text, and how a chosen line
 * leads back to a file. A line holds columns parted by "||": file name, version, modification
 * time, modifier, lock mark and location. projectLines() builds them from the settings,
 * sortLines() orders them, and pick() and openProjectLine() use the name and location columns to
 * rebuild or find a path. That round trip is why the location stays in the line: the same file
 * name may occur in two places.
 */
#include "common/columntext.h"
#include "common/daycount.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "session/projectbrowser.h"
#include "sessiontesthelpers.h"
#include "testenvironment.h"

#include <QTemporaryDir>

using Kind = ScriptedPrompt::Kind;

namespace {

// Columns count from zero: in "Tool.hrp||1.1||..." column 0 is the file name and column 1 the
// version.
QString col(const QString& line, int column)
{
    return ColumnText::GetColValue(line, column, ColumnText::defaultSeparator());
}

} // namespace

class TestProjectBrowser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    tsettingsdata m_settings;
    QString m_one;
    QString m_two;

private Q_SLOTS:
    void init()
    {
        // This removes the temporary directory itself along with its content; the mkpath() calls
        // below bring it back. Leftover files would change the line counts.
        QDir(m_dir.path()).removeRecursively();
        m_one = m_dir.path() + QStringLiteral("/one");
        m_two = m_dir.path() + QStringLiteral("/two");
        QDir().mkpath(m_one + QStringLiteral("/Tool"));
        QDir().mkpath(m_two);
        // Some tests replace the list of locations, so each starts from fresh settings.
        m_settings = tsettingsdata();
        m_settings.backuplocation = {m_one, m_two};
        m_settings.backuplocations = 2;
    }

    void linesDescribeEachProjectFile()
    {
        tprojectrecord tool = sampleProject(QStringLiteral("Tool"), QStringLiteral("alice"), 2);
        // Revision index 1 is the second and last one. Its modifier, carol, must appear in the
        // line instead of alice, and the version column reads 1.1.
        tool.revision[1].modifier = QStringLiteral("carol");
        // A non-empty name here turns the lock column from "-" into "LOCKED"; the name itself is
        // not shown.
        tool.locked = QStringLiteral("bob");
        writeProjectFile(m_one + QStringLiteral("/Tool.hrp"), tool);
        writeProjectFile(m_one + QStringLiteral("/Empty.hrp"),
                         sampleProject(QStringLiteral("Empty"), QStringLiteral("bob")));
        // The length is given because the content begins with a zero byte, at which a plain C
        // string would end. Three bytes and the eight characters of " garbage" make 11.
        QVERIFY(writeFile(m_one + QStringLiteral("/Broken.hrp"), QByteArray("\x00\xff\xfe garbage", 11)));
        // Not listed: sub-folders, hidden files, side files, folders named like projects.
        writeProjectFile(m_one + QStringLiteral("/Tool/Inner.hrp"),
                         sampleProject(QStringLiteral("Inner"), QStringLiteral("bob")));
        writeProjectFile(m_one + QStringLiteral("/.Hidden.hrp"),
                         sampleProject(QStringLiteral("Hidden"), QStringLiteral("bob")));
        QVERIFY(writeFile(m_one + QStringLiteral("/Tool.hrp.notes"), "notes"));
        QDir().mkpath(m_one + QStringLiteral("/Dir.hrp"));
        // A fixed modification time lets the test write down the expected date column.
        QVERIFY(setModified(m_one + QStringLiteral("/Tool.hrp"), QDateTime(QDate(2026, 2, 3), QTime(10, 20, 30))));

        QStringList lines = ProjectBrowser::projectLines(m_settings);
        lines.sort();
        QCOMPARE(lines.size(), 3);
        // An unreadable file is still listed, with empty version and modifier. Its date is copied
        // from the line under test, since the file was written at an unknown moment.
        QCOMPARE(lines[0],
                 QStringLiteral("Broken.hrp||||") + col(lines[0], 2) + QStringLiteral("||||-||") + m_one
                     + QStringLiteral("||"));
        QCOMPARE(col(lines[1], 0), QStringLiteral("Empty.hrp"));
        // A project without revisions has no version to show.
        QCOMPARE(col(lines[1], 1), QString());
        QCOMPARE(col(lines[1], 4), QStringLiteral("-"));
        QCOMPARE(lines[2],
                 QStringLiteral("Tool.hrp||1.1||")
                     + LocaleFormat::DateTimeToStr(DateTimeToDays(QDateTime(QDate(2026, 2, 3), QTime(10, 20, 30))))
                     + QStringLiteral("||carol||LOCKED||") + m_one + QStringLiteral("||"));
    }

    void sameNameInTwoLocations()
    {
        writeProjectFile(m_one + QStringLiteral("/Tool.hrp"),
                         sampleProject(QStringLiteral("Tool"), QStringLiteral("alice")));
        writeProjectFile(m_two + QStringLiteral("/Tool.hrp"),
                         sampleProject(QStringLiteral("Tool"), QStringLiteral("bob")));
        const QStringList lines = ProjectBrowser::projectLines(m_settings);
        QCOMPARE(lines.size(), 2);
        // No sorting is done here: the lines follow the order of the locations in the settings.
        QCOMPARE(col(lines[0], 5), m_one);
        QCOMPARE(col(lines[1], 5), m_two);

        ScriptedPrompt prompt;
        BrowseProjectRequest request;
        // The name alone would fit both files. The location in column 5 of the picked line
        // decides, giving the path in the second folder.
        QVERIFY(ProjectBrowser::pick(request, lines[1], prompt));
        QVERIFY(request.execute);
        QCOMPARE(request.filename, m_two + QStringLiteral("/Tool.hrp"));

        // Only the chosen location.
        QCOMPARE(ProjectBrowser::projectLines(m_settings, m_two), QStringList{lines[1]});
        // A location with a trailing separator still gives a proper path.
        BrowseProjectRequest again;
        QVERIFY(
            ProjectBrowser::pick(again, QStringLiteral("Tool.hrp||||||||-||") + m_two + QStringLiteral("/||"), prompt));
        QCOMPARE(again.filename, m_two + QStringLiteral("/Tool.hrp"));
    }

    void locationList()
    {
        const QStringList items = ProjectBrowser::locationItems(m_settings);
        // The entry for all locations comes first, so a location's index in this list is one
        // higher than its index in the settings.
        QCOMPARE(items, (QStringList{QStringLiteral("All Locations"), m_one, m_two}));
        QCOMPARE(ProjectBrowser::locationIndex(items, m_two), 2);
        // A location that is no longer configured falls back to index 0, the entry for all
        // locations, and so does an empty one.
        QCOMPARE(ProjectBrowser::locationIndex(items, QStringLiteral("/gone")), 0);
        QCOMPARE(ProjectBrowser::locationIndex(items, QString()), 0);
        QCOMPARE(ProjectBrowser::locationIndex(items, QStringLiteral("All Locations")), 0);
    }

    void missingLocationsAndNone()
    {
        m_settings.backuplocation = {m_dir.path() + QStringLiteral("/missing")};
        QVERIFY(ProjectBrowser::projectLines(m_settings).isEmpty());
        // The count in backuplocations still says 2 here and for the missing folder above; neither
        // case may yield a line or fail.
        m_settings.backuplocation.clear();
        QVERIFY(ProjectBrowser::projectLines(m_settings).isEmpty());
        ScriptedPrompt prompt;
        BrowseProjectRequest request;
        // An empty line means nothing was selected. The request stays unexecuted and the person is
        // told.
        QVERIFY(!ProjectBrowser::pick(request, QString(), prompt));
        QVERIFY(!request.execute);
        QCOMPARE(prompt.texts(Kind::Error), QStringList{QStringLiteral("No project selected")});
    }

    void sorting()
    {
        const QString sep = QStringLiteral("||");
        // Builds a line in the browser's own column order with an empty version, "/b" as location
        // and no lock.
        const auto line = [&sep](const QString& name, const QDateTime& when, const QString& by) -> QString {
            return name + sep + sep + LocaleFormat::DateTimeToStr(DateTimeToDays(when)) + sep + by + sep
                + QStringLiteral("-") + sep + QStringLiteral("/b") + sep;
        };
        QStringList lines{
            line(QStringLiteral("b.hrp"), QDateTime(QDate(2025, 12, 31), QTime(23, 0)), QStringLiteral("zed")),
            line(QStringLiteral("a.hrp"), QDateTime(QDate(2026, 1, 2), QTime(9, 0)), QStringLiteral("amy")),
            line(QStringLiteral("C.hrp"), QDateTime(QDate(2026, 1, 10), QTime(8, 0)), QStringLiteral("Bob"))};
        // Newest comes first: 10 January 2026, 2 January 2026, 31 December 2025. Compared as text,
        // many date formats would order these differently, so the values must be compared as
        // dates.
        ProjectBrowser::sortLines(lines, ProjectBrowser::Modified);
        QCOMPARE(col(lines[0], 0), QStringLiteral("C.hrp"));
        QCOMPARE(col(lines[2], 0), QStringLiteral("b.hrp"));
        ProjectBrowser::sortLines(lines, ProjectBrowser::Filename);
        QCOMPARE(col(lines[0], 0), QStringLiteral("C.hrp")); // case-sensitive
        QCOMPARE(col(lines[1], 0), QStringLiteral("a.hrp"));
        // Upper case sorts before lower case here as well, so "Bob" precedes "amy".
        ProjectBrowser::sortLines(lines, ProjectBrowser::By);
        QCOMPARE(col(lines[0], 3), QStringLiteral("Bob"));
        QCOMPARE(col(lines[2], 3), QStringLiteral("zed"));

        // The last sort left the order C.hrp, a.hrp, b.hrp. Location "/b" and name "a.hrp" join to
        // the path sought, hence index 1.
        QCOMPARE(ProjectBrowser::openProjectLine(lines, QStringLiteral("/b/a.hrp")), 1);
        QCOMPARE(ProjectBrowser::openProjectLine(lines, QStringLiteral("/b/none.hrp")), -1);
        QCOMPARE(ProjectBrowser::openProjectLine(lines, QString()), -1);
    }
};

VELLUM_TEST_MAIN(TestProjectBrowser)
#include "tst_projectbrowser.moc"
