#pragma once

class QMainWindow;
class VellumCore;

// Connects the main window's table commands (Find, Sum Hours, Go to
// Revision, Copy to Clipboard, Send eMail) to the core, and lets the core
// see the tables' selections and the memos' texts as the window shows them.
// The window's tables, memos and items are found by their object names.
void BindTableCommands(QMainWindow& window, VellumCore& core);
