#pragma once

// What the commands on a project file share: opening the file given as the
// one argument, selecting a revision or release by name as a person would
// click its row, and saving what a command left unsaved.

#include "clicommand.h"

// Parses, then opens the project file given as the one argument through
// the open command. A command that changes the project holds the file's
// lock from here to its end, so the copies of the program take turns.
bool openProject(CliContext& ctx, QCommandLineParser& parser, int& code, Access access = Access::Read);
// The command ran: what it changed and did not save yet is saved now.
int finish(CliContext& ctx, bool ok);

// Selects the named record's table row; false (with an error line) when
// the project has none of that name.
bool selectRevision(CliContext& ctx, const QString& name);
bool selectRelease(CliContext& ctx, const QString& name);

const QCommandLineOption& revisionOption(); // --revision NAME
const QCommandLineOption& releaseOption();  // --release NAME

// Opens the project and selects the row of the revision (or release) its
// option names, as a person would click it.
enum class Row { Revision, Release };
bool openAndSelect(CliContext& ctx, QCommandLineParser& parser, Row row, int& code, Access access = Access::Read);
