#pragma once

// The one way commands reach the person: message boxes, Yes/No questions,
// file and folder pickers, the dialogs' public fields and the progress
// display. The GUI answers with real widgets, the command line with flags,
// tests with scripted answers. Core code never shows anything by itself.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class CancelFlag;

// Base of the data a dialog exchanges with its command (the dialog's public
// fields). A front end recognises the concrete type and shows its window.
struct DialogRequest
{
    virtual ~DialogRequest() = default;
    // Set by the front end: true when the person confirmed.
    bool execute = false;
};

struct FileDialogRequest
{
    QString title;
    QString startFolder;
    QString proposedName;
    // "Text Files (*.txt)|*.txt" style: description and masks separated by "|".
    QString filter;
};

// The button Enter presses in a question: No for every question whose Yes
// replaces, deletes or discards stored work, so that a key pressed once
// too often never costs a revision.
enum class DefaultButton { Yes, No };

class Prompt
{
public:
    virtual ~Prompt() = default;

    virtual void error(const QString& text) = 0;
    // An error about something beside the command's own work (the log file,
    // say); the command goes on and may still succeed.
    virtual void errorAside(const QString& text) { error(text); }
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
    // Yes/No; true for Yes. A warning question carries a warning icon.
    // `enter` is the default button; a front end that shows no buttons says
    // which one it is.
    virtual bool question(const QString& text, DefaultButton enter) = 0;
    virtual bool warningQuestion(const QString& text, DefaultButton enter) { return question(text, enter); }
    // Questions with Yes as the default button.
    bool question(const QString& text) { return question(text, DefaultButton::Yes); }
    bool warningQuestion(const QString& text) { return warningQuestion(text, DefaultButton::Yes); }

    // Empty when cancelled.
    virtual QString browseForFolder(const QString& title, const QString& startFolder, bool newFolderButton) = 0;
    virtual QString saveFileName(const FileDialogRequest& request) = 0;
    virtual QString openFileName(const FileDialogRequest& request) = 0;

    // Shows a dialog modally; the request's fields carry data in and out.
    virtual void showDialog(DialogRequest& request) = 0;

    // Runs `work` to its end. A front end with a window runs it off the
    // user-interface thread (RunOffThread) and keeps the window painting,
    // with the person's input held off meanwhile except for the ways to
    // stop it (a Cancel button, Escape), which set `cancel`; the others run
    // it in place. Commands reach this through VellumCore::runLongWork.
    virtual void runLongWork(const std::function<void()>& work, CancelFlag& cancel)
    {
        Q_UNUSED(cancel)
        work();
    }

    // The progress display of archive work. Every call of this interface
    // may come from the thread running long work.
    virtual void progressShow() {}
    virtual void progressUpdate(int percent, const QString& item, qint64 position, qint64 size)
    {
        Q_UNUSED(percent)
        Q_UNUSED(item)
        Q_UNUSED(position)
        Q_UNUSED(size)
    }
    virtual void progressHide() {}
    // Lets a long loop keep the window alive (pending events).
    virtual void processEvents() {}
    // Hourglass over the window while something slow runs.
    virtual void busyBegin() {}
    virtual void busyEnd() {}

    // Nobody is there any more (the system asked the program to end): a
    // front end with windows shows nothing, answers every question No and
    // cancels every dialog; commands end without asking.
    void setUnattended(bool unattended) { m_unattended = unattended; }
    bool unattended() const { return m_unattended; }

private:
    std::atomic<bool> m_unattended{false};
};

// The folder picker of the file routines, asked through the prompt (the
// routines below it know no person); empty when cancelled.
inline QString BrowseForFolder(Prompt& prompt, const QString& title, const QString& start, bool newFolder)
{
    return prompt.browseForFolder(title, start, newFolder);
}
