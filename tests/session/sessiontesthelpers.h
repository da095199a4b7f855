#pragma once

// Shared by the session tests: a core wired to a scripted prompt with its
// log recorded, and project files written the way the program writes them.

#include "app/folders.h"
#include "app/vellumcore.h"
#include "common/clock.h"
#include "model/projectfile.h"
#include "platform/desktopservices.h"
#include "scriptedprompt.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QTest>

#include <memory>

struct LoggedLine
{
    QString text;
    int type;
};

// A core as a front end would hold it, with everything it logs kept.
struct SessionRig
{
    ScriptedPrompt prompt;
    VellumCore core{prompt};
    QList<LoggedLine> log;

    explicit SessionRig(const QString& user = QStringLiteral("alice"))
    {
        SetWorkingFolders(core.settings);
        core.settings.user = user;
        core.settings.saveprojectonrevision = false;
        QObject::connect(&core.log(), &AppLog::lineAdded, [this](const LogLine& line) {
            log.append({line.message, line.type});
        });
    }

    bool logged(const QString& text, int type) const
    {
        for (const LoggedLine& l : log) {
            if (l.text == text && l.type == type)
                return true;
        }
        return false;
    }
    bool loggedText(const QString& text) const
    {
        for (const LoggedLine& l : log) {
            if (l.text == text)
                return true;
        }
        return false;
    }
    QStringList logTexts() const
    {
        QStringList texts;
        for (const LoggedLine& l : log)
            texts << l.text;
        return texts;
    }
};

inline tprojectrecord sampleProject(const QString& name, const QString& creator, int revisions = 0)
{
    tprojectrecord p;
    ResetProject(p);
    p.name = name;
    p.creator = creator;
    p.modifier = creator;
    p.location = QStringLiteral("/src/") + name;
    p.state = QStringLiteral("Started");
    for (int i = 0; i < revisions; ++i) {
        trevisionrecord r;
        r.name = QStringLiteral("1.%1").arg(i);
        r.modifier = creator;
        r.date = Clock::now();
        AddRevision(p, r);
    }
    p.modified = 0;
    return p;
}

// Writes a project file as a save of `modifier` would.
inline void writeProjectFile(const QString& path, tprojectrecord project)
{
    project.filename = path;
    QVERIFY2(WriteProjectFile(project, path), qPrintable(path));
}
