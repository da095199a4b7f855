#pragma once

class MainActions;
class ProjectPages;
class VellumCore;

// Connects the table commands (Find, Sum Hours, Go to Revision, Copy to
// Clipboard, Send eMail) to the core, and lets the core see the tables'
// selections and the memos' texts as the pages show them. The find box is
// created once, owned by the pages' window.
void BindTableCommands(MainActions& actions, VellumCore& core, ProjectPages& pages);
