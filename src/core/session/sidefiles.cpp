/*
 * Keeps the notes and to-do texts in files named after the project file, working out the names,
 * reading both together and writing one at a time.
 */
#include "sidefiles.h"

#include "app/vellumcore.h"
#include "common/textfiles.h"

namespace SideFiles {

QString fileName(const tprojectrecord& project, Kind kind)
{
    if (project.filename.isEmpty())
        return QString();
    return project.filename + (kind == Kind::Notes ? QStringLiteral(".notes") : QStringLiteral(".todo"));
}

bool load(const VellumCore& core, QStringList& notes, QStringList& todo)
{
    notes.clear();
    todo.clear();
    if (!IsProjectOpen(core.project) || core.project.filename.isEmpty())
        return false;
    // Clearing after a failed read guarantees an empty text whatever the call left behind; the
    // result stays true.
    if (!LoadStringsRetry(fileName(core.project, Kind::Notes), notes, true, -1))
        notes.clear();
    if (!LoadStringsRetry(fileName(core.project, Kind::Todo), todo, true, -1))
        todo.clear();
    return true;
}

QStringList shownLines(const VellumCore& core, Kind kind)
{
    const Page page = kind == Kind::Notes ? Page::Notes : Page::Todo;
    // Without a memoLines function there are no memos to ask, and the lines come from the files.
    if (core.view.memoLines)
        return core.view.memoLines(page);
    QStringList notes;
    QStringList todo;
    load(core, notes, todo);
    return kind == Kind::Notes ? notes : todo;
}

bool save(const VellumCore& core, Kind kind, const QStringList& lines)
{
    if (!IsProjectOpen(core.project) || core.project.filename.isEmpty() || core.settings.user.isEmpty())
        return false;
    return SaveStringsRetry(fileName(core.project, kind), lines, true);
}

} // namespace SideFiles
