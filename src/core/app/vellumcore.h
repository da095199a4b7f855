#pragma once

// The one object every command works on: the open project, the settings,
// the log, and the way to reach the person (Prompt). Front ends (the main
// window, vellum-cli, tests) create one, answer its prompt and listen to
// its signals; commands never know which front end they serve.

#include "app/applog.h"
#include "app/settings.h"
#include "app/windowstore.h"
#include "common/cancelflag.h"
#include "common/zip/zipcomponent.h"
#include "model/projectrecords.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <optional>
#include <type_traits>

class DesktopServices;
class Prompt;

// Tabs of the main window, in order.
enum class Page { Revisions = 0, Releases = 1, Notes = 2, Todo = 3 };

// What the person has selected, as the commands need it. The tables show
// the newest record in the top row, so row r holds record count - 1 - r.
struct ViewState
{
    Page activePage = Page::Revisions;
    int revisionRow = -1; // -1: no row selected
    int releaseRow = -1;
    // The window selected the row itself (the newest, after a refresh that
    // found none selected), not the person or a command: Find still starts
    // at the top.
    bool revisionRowByDefault = false;
    bool releaseRowByDefault = false;
    // The rows of a table's selection, top to bottom, as the window shows
    // them. Unset (no window): the selected row, or row 0, where a table's
    // cursor starts.
    std::function<QList<int>(Page)> selectedRows;
    // The Notes or Todo text as its memo holds it, perhaps not saved yet.
    // Unset (no window): the project's side file.
    std::function<QStringList(Page)> memoLines;
};

class VellumCore : public QObject
{
    Q_OBJECT

public:
    explicit VellumCore(Prompt& prompt, QObject* parent = nullptr);
    ~VellumCore() override;

    tprojectrecord project;
    tsettingsdata settings;
    MainWindowLayout layout;
    ViewState view;
    // The one archive component of the run; every archive operation borrows it.
    ZipComponent zip;

    Prompt& prompt() const { return m_prompt; }
    AppLog& log() { return m_log; }
    void addtolog(const QString& text, int type) { m_log.addtolog(text, type); }
    DesktopServices& desktop() const;
    // The dialogs' own sections of "settings.ini".
    WindowStore& windows() { return m_windows; }

    // The record index a table row stands for, or -1.
    int selectedRevisionIndex() const;
    int selectedReleaseIndex() const;
    // The records the rows of a table's selection show, top row first (the
    // newest record first); rows that show no record are left out.
    QList<int> selectedRecordIndexes(Page page) const;
    static int rowOfIndex(int index, int count) { return index < 0 || index >= count ? -1 : count - 1 - index; }

    // Writes "settings.ini"; a failure is reported through the prompt (the
    // same failure again is not).
    bool saveSettings();

    // For one command-line run: act as `user` and save every change as it
    // is made, while "settings.ini" keeps the remembered login and the
    // person's own choice about saving.
    void overrideForThisRun(const std::optional<QString>& user, bool saveEveryChange);
    // Runs `work` to its end and returns its result. Long work (archive
    // operations, transfers, comparisons) goes through here so the front
    // end can keep its window alive while the command's code stays
    // sequential. `work` touches no widget and no record the window shows;
    // what it tells the person goes through the prompt.
    template <typename Work>
    auto runLongWork(Work&& work) -> std::invoke_result_t<Work&>;
    // True while long work runs: whatever would start another command (a
    // timer, a notice) waits for longWorkFinished.
    bool longWorkRunning() const { return m_longWork > 0; }
    // Asks the running long work to stop at its next safe point. Any thread
    // may call it, a signal handler too. The request holds until the next
    // long work begins, so the command reads longWorkCancelled() after the
    // work returned and stops there.
    void cancelLongWork() noexcept { m_cancel.request(); }
    bool longWorkCancelled() const noexcept { return m_cancel.requested(); }
    // What the work itself polls (RunArchiveOperation points
    // ZipComponent::Cancel here for the operation).
    const CancelFlag& cancelFlag() const { return m_cancel; }

    // Asks the front end to redraw from the records.
    void refresh() { Q_EMIT refreshRequested(); }
    // Asks the front end to show a tab and select a row of its table.
    void showPage(Page page, int row = -1) { Q_EMIT pageRequested(page, row); }

Q_SIGNALS:
    void refreshRequested();
    void pageRequested(Page page, int row);
    void longWorkFinished();

private:
    void runLongWorkInPrompt(const std::function<void()>& work);

    Prompt& m_prompt;
    AppLog m_log;
    WindowStore m_windows;
    std::optional<QString> m_rememberedUser;
    std::optional<bool> m_rememberedSaving;
    QString m_settingsError;
    std::atomic<int> m_longWork{0};
    CancelFlag m_cancel;
};

template <typename Work>
auto VellumCore::runLongWork(Work&& work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        runLongWorkInPrompt(work);
    } else {
        std::optional<Result> result;
        runLongWorkInPrompt([&work, &result] { result.emplace(work()); });
        return std::move(*result);
    }
}
