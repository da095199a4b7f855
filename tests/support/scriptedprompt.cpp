/*
 * Stands in for the user of code that talks through Prompt: each error, question, picker or dialog
 * is appended to one list in order of arrival, then a reply is taken from the front of a queue the
 * test filled beforehand. Both kinds of question share one queue and the save and open dialogs
 * another, so replies must be queued in the order the code will ask. When the queue is empty, the
 * call counts as unexpected, logs a warning and declines. The test afterwards compares the
 * recorded entries and checks that no reply is left over.
 */
#include "scriptedprompt.h"

#include "common/offthread.h"

#include <QDebug>

QStringList ScriptedPrompt::texts() const
{
    QStringList result;
    for (const Entry& e : m_entries)
        result << e.text;
    return result;
}

QStringList ScriptedPrompt::texts(Kind kind) const
{
    QStringList result;
    for (const Entry& e : m_entries) {
        if (e.kind == kind)
            result << e.text;
    }
    return result;
}

bool ScriptedPrompt::has(Kind kind, const QString& text) const
{
    for (const Entry& e : m_entries) {
        if (e.kind == kind && e.text == text)
            return true;
    }
    return false;
}

// A reply left over means the code asked less than the test planned for; unexpected() counts the
// opposite case, questions beyond the script.
bool ScriptedPrompt::allAnswersUsed() const
{
    return m_answers.isEmpty() && m_folders.isEmpty() && m_files.isEmpty() && m_dialogs.isEmpty();
}

// Drops the record and the unused replies, but keeps onProgress, the off-thread setting, the
// progress visibility and the last picker requests, so those carry over into the next part of a
// test.
void ScriptedPrompt::clear()
{
    m_entries.clear();
    m_answers.clear();
    m_folders.clear();
    m_files.clear();
    m_dialogs.clear();
    m_unexpected = 0;
    m_progressUpdates = 0;
}

void ScriptedPrompt::error(const QString& text)
{
    m_entries.append({Kind::Error, text});
}

void ScriptedPrompt::warning(const QString& text)
{
    m_entries.append({Kind::Warning, text});
}

void ScriptedPrompt::information(const QString& text)
{
    m_entries.append({Kind::Information, text});
}

QStringList ScriptedPrompt::defaultNoQuestions() const
{
    QStringList result;
    for (const Entry& e : m_entries) {
        if (e.defaultNo)
            result << e.text;
    }
    return result;
}

// The question is recorded even when no answer is left. With answer(true) queued once, two
// questions return true and then false, and unexpected() is 1.
bool ScriptedPrompt::nextAnswer(Kind kind, const QString& text, DefaultButton enter)
{
    m_entries.append({kind, text, enter == DefaultButton::No});
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        qWarning().noquote() << "unscripted question:" << text;
        return false;
    }
    return m_answers.dequeue();
}

bool ScriptedPrompt::question(const QString& text, DefaultButton enter)
{
    return nextAnswer(Kind::Question, text, enter);
}

bool ScriptedPrompt::warningQuestion(const QString& text, DefaultButton enter)
{
    return nextAnswer(Kind::WarningQuestion, text, enter);
}

QString ScriptedPrompt::browseForFolder(const QString& title, const QString& startFolder, bool newFolderButton)
{
    Q_UNUSED(newFolderButton)
    m_entries.append({Kind::Folder, title});
    lastFolderStart = startFolder;
    if (m_folders.isEmpty()) {
        ++m_unexpected;
        qWarning().noquote() << "unscripted folder picker:" << title;
        return QString();
    }
    return m_folders.dequeue();
}

QString ScriptedPrompt::saveFileName(const FileDialogRequest& request)
{
    m_entries.append({Kind::SaveFile, request.title});
    lastFileRequest = request;
    if (m_files.isEmpty()) {
        ++m_unexpected;
        qWarning().noquote() << "unscripted save dialog:" << request.title;
        return QString();
    }
    return m_files.dequeue();
}

QString ScriptedPrompt::openFileName(const FileDialogRequest& request)
{
    m_entries.append({Kind::OpenFile, request.title});
    lastFileRequest = request;
    if (m_files.isEmpty()) {
        ++m_unexpected;
        qWarning().noquote() << "unscripted open dialog:" << request.title;
        return QString();
    }
    return m_files.dequeue();
}

void ScriptedPrompt::showDialog(DialogRequest& request)
{
    m_entries.append({Kind::Dialog, QString::fromLatin1(typeid(request).name())});
    // Cleared before the script runs, so the caller sees true only if the script sets it, and an
    // unscripted dialog comes back declined.
    request.execute = false;
    if (m_dialogs.isEmpty()) {
        ++m_unexpected;
        qWarning().noquote() << "unscripted dialog:" << typeid(request).name();
        return;
    }
    // The script leaves the queue before it runs and gets the caller's own request, so what it
    // changes there is what the caller reads afterwards.
    m_dialogs.dequeue()(request);
}

void ScriptedPrompt::progressUpdate(int percent, const QString& item, qint64 position, qint64 size)
{
    Q_UNUSED(item)
    Q_UNUSED(position)
    Q_UNUSED(size)
    ++m_progressUpdates;
    if (onProgress)
        onProgress(percent);
}

QString toString(ScriptedPrompt::Kind kind)
{
    switch (kind) {
    case ScriptedPrompt::Kind::Error: return QStringLiteral("error");
    case ScriptedPrompt::Kind::Warning: return QStringLiteral("warning");
    case ScriptedPrompt::Kind::Information: return QStringLiteral("information");
    case ScriptedPrompt::Kind::Question: return QStringLiteral("question");
    case ScriptedPrompt::Kind::WarningQuestion: return QStringLiteral("warning question");
    case ScriptedPrompt::Kind::Folder: return QStringLiteral("folder picker");
    case ScriptedPrompt::Kind::SaveFile: return QStringLiteral("save dialog");
    case ScriptedPrompt::Kind::OpenFile: return QStringLiteral("open dialog");
    case ScriptedPrompt::Kind::Dialog: return QStringLiteral("dialog");
    }
    // Reached only by a value outside the enum; without a default case the compiler can warn when
    // a new kind has no text.
    return QString();
}

// The flag is not touched here: whoever holds it, such as a test's onProgress, has to request the
// stop and the work has to look for it.
void ScriptedPrompt::runLongWork(const std::function<void()>& work, CancelFlag& cancel)
{
    Q_UNUSED(cancel)
    if (m_longWorkOffThread)
        RunOffThread(work);
    else
        work();
}
