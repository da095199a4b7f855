#pragma once

// The keyboard every window of the program shares: Enter presses the
// dialog's default button (or the button that has the focus) and Escape
// cancels (QDialog's own rules); in a
// multi-line field, where Enter starts a new line, Ctrl+Enter presses the
// default button; Tab leaves a multi-line field like any other, and
// Ctrl+Tab puts a tab character into it.

class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// Makes `button` the dialog's default button and gives every multi-line
// field of the dialog the keys above; each time the dialog opens again, its
// focus starts afresh. Call at the end of the constructor.
void SetDialogKeys(QDialog& dialog, QPushButton* defaultButton);

// Tab and Ctrl+Tab as above for one multi-line field (QPlainTextEdit or
// QTextEdit) outside a dialog.
void SetMultilineKeys(QWidget* field);

// Enter never presses `button`, even while it has the focus: a button that
// deletes at once (no question follows) would otherwise take the next
// destination or location along with a key pressed once too often. Enter
// then presses the dialog's default button. Call before or after
// SetDialogKeys.
void KeepEnterOff(QPushButton* button);

// Enter in `field` moves the focus to `next` (bringing its tab page to the
// front) instead of pressing the default button; while `next` is disabled,
// Enter presses the default button.
void EnterMovesFocus(QLineEdit* field, QWidget* next);
