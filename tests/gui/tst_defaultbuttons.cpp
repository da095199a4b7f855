// Enter never destroys: in the window, the keys a person presses one time
// too many answer No to every question whose Yes would replace or delete a
// revision.

#include "app/folders.h"
#include "app/mainwindow.h"
#include "app/vellumcore.h"
#include "app/widgetprompt.h"
#include "components/memo.h"
#include "guitesthelpers.h"
#include "guitestmain.h"
#include "platform/desktopservices.h"
#include "testfiles.h"
#include "windowproject.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

namespace {

// Plays the keys of `steps` into whatever modal window comes up, one step
// per window, and notes the default button of each question box.
class KeyScript : public QObject
{
public:
    using Step = std::function<void(QWidget* modal)>;
    explicit KeyScript(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
        m_timer.start(10);
    }
    QStringList defaults; // "Yes" or "No" for each box, in order
    int played() const { return m_next; }

private:
    void tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // Keys reach a window once it is active, as they would from a
        // keyboard: the dialog's shortcuts match only then.
        if (!modal || modal != QApplication::activeWindow() || modal == m_last || m_next >= m_steps.size())
            return;
        m_last = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            defaults << (static_cast<QAbstractButton*>(box->defaultButton()) == box->button(QMessageBox::No)
                             ? QStringLiteral("No")
                             : QStringLiteral("Yes"));
        m_steps[m_next++](modal);
        // The same window shown again is a new step.
        QTimer::singleShot(0, this, [this] { m_last = nullptr; });
    }

    QList<Step> m_steps;
    int m_next = 0;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

void pressEnter(QWidget* modal)
{
    QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
    QTest::keyClick(focus, Qt::Key_Return);
}

// The revision dialog's main button, from the description box.
void confirmRevision(QWidget* modal)
{
    auto* description = modal->findChild<TOrb_memo*>(QStringLiteral("meDescription"));
    QVERIFY(description);
    description->setFocus();
    QTest::keyClick(description, Qt::Key_Return, Qt::ControlModifier);
}

void escape(QWidget* modal)
{
    QTest::keyClick(modal, Qt::Key_Escape);
}

} // namespace

class TestDefaultButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterKeepsTheRevision();
};

void TestDefaultButtons::enterKeepsTheRevision()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src"));
    const QString backup = dir.filePath(QStringLiteral("backup"));
    QVERIFY(writeFile(source + QStringLiteral("/a.txt"), "a\n"));
    QVERIFY(QDir().mkpath(backup));
    DesktopServices::setInstance(new RecordingDesktopServices);
    WidgetPrompt prompt;
    VellumCore core(prompt);
    OpenToolProject(core, source, backup);
    TFVellum window(core);
    WirePrompt(prompt, window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    {
        KeyScript keys({confirmRevision});
        window.Action(MainAction::NewRevision)->trigger();
        QCOMPARE(keys.played(), 1);
    }
    QCOMPARE(core.project.revision.size(), 1);
    const QString archive = backup + QStringLiteral("/Tool/Tool0.0.0.0.zip");
    const QByteArray stored = readFile(archive);
    core.project.modified = 0;
    QVERIFY(writeFile(source + QStringLiteral("/b.txt"), "b\n"));

    // The dialog proposes the latest name; the question that follows keeps it.
    {
        KeyScript keys({confirmRevision, pressEnter, escape});
        window.Action(MainAction::NewRevision)->trigger();
        QCOMPARE(keys.played(), 3);
        QCOMPARE(keys.defaults, QStringList{QStringLiteral("No")});
    }
    QCOMPARE(core.project.revision.size(), 1);
    QCOMPARE(readFile(archive), stored);
    QVERIFY(!QFileInfo::exists(archive + QStringLiteral(".bak")));

    // Delete Revision from the keyboard deletes nothing either.
    window.RefreshView();
    {
        KeyScript keys({pressEnter});
        window.Action(MainAction::DeleteRevision)->trigger();
        QCOMPARE(keys.played(), 1);
        QCOMPARE(keys.defaults, QStringList{QStringLiteral("No")});
    }
    QCOMPARE(core.project.revision.size(), 1);
    QCOMPARE(readFile(archive), stored);
    DesktopServices::setInstance(nullptr);
}

VELLUM_GUI_TEST_MAIN(TestDefaultButtons)
#include "tst_defaultbuttons.moc"
