#pragma once

// The GUI's answer to Prompt: message boxes, file and folder dialogs,
// the dialogs registered for each request type, and the progress display
// in the main window's status bar. The only place in the GUI that shows
// message boxes and file dialogs, so that every one of them goes through
// the one interface tests can script.

#include "app/prompt.h"

#include <QPointer>

#include <mutex>

class DialogRegistry;
class ProgressDisplay;
class QWidget;

class WidgetPrompt : public Prompt
{
public:
    WidgetPrompt() = default;

    // The window message boxes are centred over (the active window when unset).
    void setParentWidget(QWidget* parent) { m_parent = parent; }
    void setRegistry(const DialogRegistry* registry) { m_registry = registry; }
    // The main window's status bar with its progress bar and the item text.
    void setProgressDisplay(ProgressDisplay* display);

    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;
    using Prompt::question;
    using Prompt::warningQuestion;
    bool question(const QString& text, DefaultButton enter) override;
    bool warningQuestion(const QString& text, DefaultButton enter) override;

    QString browseForFolder(const QString& title, const QString& startFolder, bool newFolderButton) override;
    QString saveFileName(const FileDialogRequest& request) override;
    QString openFileName(const FileDialogRequest& request) override;

    void showDialog(DialogRequest& request) override;

    // Runs the work on a worker thread; every other call here may then come
    // from that thread and is carried over to the user-interface thread.
    // Escape and the progress display's Cancel button set `cancel`.
    void runLongWork(const std::function<void()>& work, CancelFlag& cancel) override;
    // What Cancel and Escape do while long work runs.
    void cancelLongWork();
    void progressShow() override;
    void progressUpdate(int percent, const QString& item, qint64 position, qint64 size) override;
    void progressHide() override;
    void processEvents() override;
    void busyBegin() override;
    void busyEnd() override;

    // "Text Files (*.txt)|*.txt|All (*.*)|*.*" as Qt's name filters.
    static QStringList NameFilters(const QString& filter);

private:
    QWidget* parentWidget() const;
    int messageBox(int icon, const QString& title, const QString& text, bool yesNo,
                   DefaultButton enter = DefaultButton::Yes);

    QPointer<QWidget> m_parent;
    const DialogRegistry* m_registry = nullptr;
    QPointer<ProgressDisplay> m_progress;
    struct PendingProgress
    {
        int percent = 0;
        QString item;
        qint64 position = 0;
        qint64 size = 0;
    };
    std::mutex m_pendingMutex;
    PendingProgress m_pending;
    bool m_pendingPosted = false;
    int m_busyDepth = 0;
    CancelFlag* m_cancel = nullptr; // of the long work running, if any
};
