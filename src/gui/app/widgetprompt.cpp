/*
 * Answers the program's questions with Qt dialogs, whichever thread asks. A call from a worker
 * thread is re-issued on the user-interface thread and blocks until it is answered there; progress
 * updates are the exception, being merged and posted without waiting. While long work runs,
 * m_cancel points to the caller's flag, and the cancel paths meet in cancelLongWork. The busy
 * depth and the cursor are changed on the user-interface thread alone, so they need no lock,
 * whereas the pending progress is shared and has a mutex.
 */
#include "widgetprompt.h"

#include "app/dialogregistry.h"
#include "app/progressdisplay.h"

#include "app/longwork.h"
#include "common/cancelflag.h"
#include "storage/backupstore.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QThread>

namespace {

// The application object lives in the thread that created it, which is the one allowed to touch
// widgets.
bool onUiThread()
{
    return QThread::currentThread() == qApp->thread();
}

// Long work asks from its own thread; the person answers on the
// user-interface thread, and the work waits for the answer.
template <typename Call>
auto fromUiThread(Call call) -> decltype(call())
{
    using Result = decltype(call());
    // Callers must check onUiThread first: a blocking queued call to one's own thread waits for
    // itself forever. The re-issued method makes the same check, finds itself on the right thread
    // and goes on to the real work.
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(qApp, call, Qt::BlockingQueuedConnection);
    } else {
        // Capturing these locals by reference works because this thread stays blocked until the
        // call has run. The result type needs a default constructor.
        Result result{};
        QMetaObject::invokeMethod(
            qApp, [&result, &call] { result = call(); }, Qt::BlockingQueuedConnection);
        return result;
    }
}

} // namespace

// The old display's signal is disconnected first, or its Cancel button would still reach this
// prompt. The new display is also the connection's context, so the connection ends when the
// display is destroyed.
void WidgetPrompt::setProgressDisplay(ProgressDisplay* display)
{
    if (m_progress)
        QObject::disconnect(m_progress, &ProgressDisplay::cancelRequested, nullptr, nullptr);
    m_progress = display;
    if (display)
        QObject::connect(display, &ProgressDisplay::cancelRequested, display, [this] { cancelLongWork(); });
}

// An open modal dialog comes first, so that a message raised from it appears above it and not
// behind it. A hidden or deleted main window is passed over, as during start-up; the last resort
// may be null, which gives a box without a parent.
QWidget* WidgetPrompt::parentWidget() const
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (m_parent && m_parent->isVisible())
        return m_parent;
    return QApplication::activeWindow();
}

// Unattended runs get No for a question even when the default button is Yes, so nothing is agreed
// to without a person. Otherwise the default button decides what Enter does, while Escape on a
// question means No whatever the default is.
int WidgetPrompt::messageBox(int icon, const QString& title, const QString& text, bool yesNo, DefaultButton enter)
{
    if (unattended())
        return yesNo ? QMessageBox::No : QMessageBox::Ok;
    QMessageBox box(QMessageBox::Icon(icon), title, text, yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    parentWidget());
    if (!yesNo)
        box.setDefaultButton(QMessageBox::Ok);
    else
        box.setDefaultButton(enter == DefaultButton::No ? QMessageBox::No : QMessageBox::Yes);
    if (yesNo)
        box.setEscapeButton(QMessageBox::No);
    // A message may arrive while the hourglass is up; the person must be able to answer.
    if (m_busyDepth > 0)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    // Override cursors form a stack: the arrow pushed above lies over the hourglass, and taking it
    // off afterwards brings the hourglass back.
    const int answer = box.exec();
    if (m_busyDepth > 0)
        QApplication::restoreOverrideCursor();
    return answer;
}

void WidgetPrompt::error(const QString& text)
{
    if (!onUiThread())
        return fromUiThread([&] { error(text); });
    messageBox(QMessageBox::Critical, QStringLiteral("Error"), text, false);
}

void WidgetPrompt::warning(const QString& text)
{
    if (!onUiThread())
        return fromUiThread([&] { warning(text); });
    messageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, false);
}

void WidgetPrompt::information(const QString& text)
{
    if (!onUiThread())
        return fromUiThread([&] { information(text); });
    messageBox(QMessageBox::Information, QStringLiteral("Information"), text, false);
}

// Only an explicit Yes counts as true; No, Escape and an unattended run all give false.
bool WidgetPrompt::question(const QString& text, DefaultButton enter)
{
    if (!onUiThread())
        return fromUiThread([&] { return question(text, enter); });
    return messageBox(QMessageBox::Question, QStringLiteral("Confirm"), text, true, enter) == QMessageBox::Yes;
}

bool WidgetPrompt::warningQuestion(const QString& text, DefaultButton enter)
{
    if (!onUiThread())
        return fromUiThread([&] { return warningQuestion(text, enter); });
    return messageBox(QMessageBox::Warning, QStringLiteral("Warning"), text, true, enter) == QMessageBox::Yes;
}

QString WidgetPrompt::browseForFolder(const QString& title, const QString& startFolder, bool newFolderButton)
{
    // Tested before the thread change, so an unattended worker gets its empty answer without
    // waiting for the user-interface thread. Empty also stands for a cancelled dialog.
    if (unattended())
        return QString();
    if (!onUiThread())
        return fromUiThread([&] { return browseForFolder(title, startFolder, newFolderButton); });
    Q_UNUSED(newFolderButton) // the folder dialog always offers a new folder
    QFileDialog dialog(parentWidget(), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

// Takes the parts in pairs of description and masks. "Images (*.png)|*.png;*.jpg" becomes "Images
// (*.png *.jpg)": the old parentheses are dropped, the semicolon turns into a space and the masks
// are appended. An empty filter has just one part and yields an empty list.
QStringList WidgetPrompt::NameFilters(const QString& filter)
{
    QStringList filters;
    const QStringList parts = filter.split(u'|');
    // Needs both halves of a pair, so a trailing description without masks is ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        // The masks go in parentheses, where Qt reads them; a description
        // that already shows them in parentheses keeps only its words.
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^)]*\\)\\s*$")));
        QString masks = parts.at(i + 1).trimmed();
        masks.replace(u';', u' ');
        filters << description + QStringLiteral(" (") + masks + u')';
    }
    return filters;
}

namespace {

// A file dialog cannot look into a bucket: a file on an object store is
// typed, starting from the proposed one.
QString askStorePath(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QInputDialog input(parent);
    input.setObjectName(QStringLiteral("storePathDialog"));
    input.setWindowTitle(request.title);
    input.setLabelText(QStringLiteral("File on the object store (s3://bucket/...):"));
    input.setTextValue(StorePath::join(request.startFolder, request.proposedName));
    input.resize(qMax(input.width(), 560), input.height());
    if (input.exec() != QDialog::Accepted)
        return QString();
    QString path = input.textValue().trimmed();
    // Captures the extension of the first mask: "Text Files (*.txt)" gives "txt", while "All
    // (*.*)" does not match and so leads to no suffix.
    const QRegularExpression suffix(QStringLiteral("\\(\\*\\.([A-Za-z0-9_]+)"));
    const QStringList filters = WidgetPrompt::NameFilters(request.filter);
    const QRegularExpressionMatch match =
        filters.isEmpty() ? QRegularExpressionMatch() : suffix.match(filters.constFirst());
    // Only saving completes the name, since opening must use it exactly as typed. With "txt",
    // "report" becomes "report.txt", "report.TXT" stays, and "report.doc" becomes
    // "report.doc.txt". An empty answer stays empty, so it still reads as cancelled.
    if (mode == QFileDialog::AcceptSave && match.hasMatch() && !path.isEmpty()
        && !path.endsWith(u'.' + match.captured(1), Qt::CaseInsensitive))
        path += u'.' + match.captured(1);
    return path;
}

QString runFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    if (IsObjectStorePath(request.startFolder))
        return askStorePath(parent, request, mode);
    // The start path may end in a file name, which the dialog then proposes. Without a folder the
    // bare name is used, and without a name the dialog just opens in the folder.
    QString start = request.startFolder;
    if (!request.proposedName.isEmpty())
        start = start.isEmpty() ? request.proposedName : QDir(start).filePath(request.proposedName);
    QFileDialog dialog(parent, request.title, start);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The commands ask their own question about replacing a file.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QStringList filters = WidgetPrompt::NameFilters(request.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const QRegularExpression suffix(QStringLiteral("\\(\\*\\.([A-Za-z0-9_]+)"));
        const QRegularExpressionMatch match = suffix.match(filters.constFirst());
        if (match.hasMatch() && mode == QFileDialog::AcceptSave)
            dialog.setDefaultSuffix(match.captured(1));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace

QString WidgetPrompt::saveFileName(const FileDialogRequest& request)
{
    if (unattended())
        return QString();
    if (!onUiThread())
        return fromUiThread([&] { return saveFileName(request); });
    return runFileDialog(parentWidget(), request, QFileDialog::AcceptSave);
}

QString WidgetPrompt::openFileName(const FileDialogRequest& request)
{
    if (unattended())
        return QString();
    if (!onUiThread())
        return fromUiThread([&] { return openFileName(request); });
    return runFileDialog(parentWidget(), request, QFileDialog::AcceptOpen);
}

// The execute flag is cleared before the registry is asked, so a request that has no window comes
// back as cancelled and not with a stale true.
void WidgetPrompt::showDialog(DialogRequest& request)
{
    if (unattended()) {
        request.execute = false;
        return;
    }
    if (!onUiThread())
        return fromUiThread([&] { showDialog(request); });
    request.execute = false;
    if (!m_registry || !m_registry->show(request))
        qWarning("No window is registered for a dialog request of type %s", typeid(request).name());
}

void WidgetPrompt::progressShow()
{
    if (!onUiThread())
        return fromUiThread([&] { progressShow(); });
    if (m_progress)
        m_progress->begin();
}

void WidgetPrompt::progressUpdate(int percent, const QString& item, qint64 position, qint64 size)
{
    if (onUiThread()) {
        if (m_progress)
            m_progress->update(percent, item, position, size);
        return;
    }
    // The work does not wait for the display: the latest state is kept and
    // shown at the next turn of the event loop, however many came meanwhile.
    {
        const std::lock_guard<std::mutex> lock(m_pendingMutex);
        // Overwrites any state not shown yet. If 10, 11 and 12 percent arrive before the event
        // loop turns, only the first posts a call, and that call shows 12.
        m_pending = {percent, item, position, size};
        if (m_pendingPosted)
            return;
        m_pendingPosted = true;
    }
    QMetaObject::invokeMethod(
        qApp,
        [this] {
            PendingProgress shown;
            {
                // Copying the state and clearing the flag under one lock means an update is either
                // in this copy or posts a new call; none is lost between the two. The display is
                // updated after the lock is released, so the worker is not held up by painting.
                const std::lock_guard<std::mutex> lock(m_pendingMutex);
                shown = m_pending;
                m_pendingPosted = false;
            }
            if (m_progress)
                m_progress->update(shown.percent, shown.item, shown.position, shown.size);
        },
        Qt::QueuedConnection);
}

// From a worker this is queued to the same object as the updates, so one posted earlier by that
// thread is shown before the display ends.
void WidgetPrompt::progressHide()
{
    if (!onUiThread())
        return fromUiThread([&] { progressHide(); });
    if (m_progress)
        m_progress->end();
}

void WidgetPrompt::runLongWork(const std::function<void()>& work, CancelFlag& cancel)
{
    // Work started from a worker thread is already off the user-interface thread, so it runs right
    // here and leaves m_cancel as it is.
    if (!onUiThread())
        return work();
    // The window keeps handling events during the wait, so another run may start inside this one.
    // The outer flag is put back afterwards, and Cancel stays enabled only if there was one.
    CancelFlag* const outer = std::exchange(m_cancel, &cancel);
    if (m_progress)
        m_progress->setCancellable(true);
    busyBegin();
    RunAndWait(work, [this] { cancelLongWork(); });
    busyEnd();
    m_cancel = outer;
    if (m_progress)
        m_progress->setCancellable(outer != nullptr);
}

// Only raises the flag and shows that cancelling has begun; the thread is not stopped from here,
// so the work ends when it reacts to the flag. Without running work the call does nothing.
void WidgetPrompt::cancelLongWork()
{
    if (!m_cancel)
        return;
    m_cancel->request();
    if (m_progress)
        m_progress->cancelling();
}

void WidgetPrompt::processEvents()
{
    // Long work's thread has no events of the window to process.
    if (onUiThread())
        QCoreApplication::processEvents();
}

// Calls nest, and only the first one sets the hourglass. After two begins, the first end lowers
// the depth to 1 and the second restores the cursor.
void WidgetPrompt::busyBegin()
{
    if (!onUiThread())
        return fromUiThread([&] { busyBegin(); });
    if (m_busyDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

// An end without a begin is ignored, which keeps the depth from going negative and leaves other
// override cursors on the stack.
void WidgetPrompt::busyEnd()
{
    if (!onUiThread())
        return fromUiThread([&] { busyEnd(); });
    if (m_busyDepth > 0 && --m_busyDepth == 0)
        QApplication::restoreOverrideCursor();
}
