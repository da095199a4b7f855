#include "filenames.h"

bool IsSafeNamePart(const QString& name)
{
    // A control character would reach terminals and file listings, and a
    // line break could not be stored in the project file.
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QLatin1String("..")) && name != u'.';
}

QString ProjectNameRefusal(const QString& projectName)
{
    if (IsSafeNamePart(projectName))
        return QString();
    return QStringLiteral("Project name \"") + projectName
        + QStringLiteral("\" cannot be used.\nA project name becomes the name of its folder in the backup location,\n"
                         "so it may not contain \"/\", \"\\\", \"..\" or control characters.");
}
