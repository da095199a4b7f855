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
    if (!LoadStringsRetry(fileName(core.project, Kind::Notes), notes, true, -1))
        notes.clear();
    if (!LoadStringsRetry(fileName(core.project, Kind::Todo), todo, true, -1))
        todo.clear();
    return true;
}

bool save(const VellumCore& core, Kind kind, const QStringList& lines)
{
    if (!IsProjectOpen(core.project) || core.project.filename.isEmpty() || core.settings.user.isEmpty())
        return false;
    return SaveStringsRetry(fileName(core.project, kind), lines, true);
}

} // namespace SideFiles
