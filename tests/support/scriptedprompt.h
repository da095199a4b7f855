#pragma once

#include "app/prompt.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

// A Prompt that answers from a script and records everything it was shown.
// A question or picker nobody scripted is recorded as unexpected and
// answered No / cancelled, so a test fails instead of hanging.
class ScriptedPrompt : public Prompt
{
public:
    enum class Kind { Error, Warning, Information, Question, WarningQuestion, Folder, SaveFile, OpenFile, Dialog };
    struct Entry
    {
        Kind kind;
        QString text;
        // For questions: No is the default button.
        bool defaultNo = false;
    };
    using DialogScript = std::function<void(DialogRequest&)>;

    // Scripting.
    void answer(bool yes) { m_answers.enqueue(yes); }
    void answerFolder(const QString& folder) { m_folders.enqueue(folder); }
    void answerFile(const QString& file) { m_files.enqueue(file); }
    void answerDialog(DialogScript script) { m_dialogs.enqueue(std::move(script)); }
    // Long work runs as the window runs it, on a worker thread while the
    // event loop turns; by default it runs in place.
    void setLongWorkOffThread(bool offThread) { m_longWorkOffThread = offThread; }
    // Called with every progress report (from the thread of the work), for
    // a test that acts while work runs, such as asking it to stop.
    std::function<void(int percent)> onProgress;

    // What happened.
    const QList<Entry>& entries() const { return m_entries; }
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    QString lastText() const { return m_entries.isEmpty() ? QString() : m_entries.last().text; }
    bool has(Kind kind, const QString& text) const;
    // The questions asked with No as the default button, in order.
    QStringList defaultNoQuestions() const;
    int unexpected() const { return m_unexpected; }
    bool allAnswersUsed() const;
    int progressUpdates() const { return m_progressUpdates; }
    bool progressVisible() const { return m_progressVisible; }
    void clear();

    // Prompt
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
    void runLongWork(const std::function<void()>& work, CancelFlag& cancel) override;
    void progressShow() override { m_progressVisible = true; }
    void progressUpdate(int percent, const QString& item, qint64 position, qint64 size) override;
    void progressHide() override { m_progressVisible = false; }

    // The last file-dialog request, for checking proposals and filters.
    FileDialogRequest lastFileRequest;
    QString lastFolderStart;

private:
    bool nextAnswer(Kind kind, const QString& text, DefaultButton enter);

    QList<Entry> m_entries;
    QQueue<bool> m_answers;
    QQueue<QString> m_folders;
    QQueue<QString> m_files;
    QQueue<DialogScript> m_dialogs;
    int m_unexpected = 0;
    int m_progressUpdates = 0;
    bool m_progressVisible = false;
    bool m_longWorkOffThread = false;
};

QString toString(ScriptedPrompt::Kind kind);
