#pragma once

// A small project for the table commands: four revisions and two
// releases whose texts exercise case folding, multi-line and empty
// descriptions, and a release whose revision is gone. The tables show
// the newest record on top:
//   revisions: row 0 = 1.3, row 1 = 1.2, row 2 = 1.1, row 3 = 1.0
//   releases:  row 0 = R2 (made from the deleted r17), row 1 = R1 (from 1.1)
// Header-only, as the support library links QtCore only.

#include "model/projectfile.h"
#include "model/projectrecords.h"

namespace TableProject {

inline trevisionrecord revision(const char* name, const char* modifier, double hours, const QString& description)
{
    trevisionrecord r;
    r.name = QString::fromUtf8(name);
    r.modifier = QString::fromUtf8(modifier);
    r.hours = hours;
    r.description = description;
    return r;
}

inline treleaserecord release(const char* name, const char* revision, double hours, const QString& description)
{
    treleaserecord r;
    r.name = QString::fromUtf8(name);
    r.revision = QString::fromUtf8(revision);
    r.modifier = QStringLiteral("dave");
    r.hours = hours;
    r.description = description;
    return r;
}

inline tprojectrecord make()
{
    tprojectrecord p;
    ResetProject(p);
    p.name = QStringLiteral("Tool");
    p.creator = QStringLiteral("alice");
    p.emails = QStringLiteral("bob@example.org^carol@example.org^");
    p.revision = {
        revision("1.0", "alice", 1.5, QStringLiteral("First import.^")),
        revision("1.1", "bob", 2, QStringLiteral("Fixed the parser.^Error lines are named.^")),
        revision("1.2", "carol", 0.25, QString()),
        revision("1.3", "dave", 4, QStringLiteral("fix for ÄRGER with Öl paths^")),
    };
    p.revisions = int(p.revision.size());
    p.release = {
        release("R1", "1.1", 3, QStringLiteral("First release.^For the farm.^")),
        release("R2", "r17", 1.25, QStringLiteral("Hotfix.^")),
    };
    p.releases = int(p.release.size());
    return p;
}

// The project written to `fileName` (so that it has side files and can be
// opened by the commands and vellum-cli).
inline bool write(const QString& fileName)
{
    tprojectrecord p = make();
    return WriteProjectFile(p, fileName);
}

} // namespace TableProject
