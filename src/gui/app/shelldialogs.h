#pragma once

// The application shell's own windows: login, log settings, the log book
// and the about box. Each is created once, hidden, and reused; the prompt
// shows it for its request type.

#include <QDialog>

class DialogRegistry;
class QLabel;
class QPlainTextEdit;
class TOrb_checkbox;
class TOrb_edit;
class TOrb_grbutton;
class VellumCore;
struct AboutRequest;
struct LogBookRequest;
struct LogSettingsRequest;
struct LoginRequest;

class Tf_login : public QDialog
{
    Q_OBJECT

public:
    explicit Tf_login(QWidget* parent = nullptr);
    void Execute(LoginRequest& request);
    TOrb_edit* Edit() const { return fEdit; }

private:
    TOrb_edit* fEdit;
};

class Tf_logsettings : public QDialog
{
    Q_OBJECT

public:
    Tf_logsettings(VellumCore& core, QWidget* parent = nullptr);
    void Execute(LogSettingsRequest& request);

private:
    VellumCore& fCore;
    TOrb_edit* fFilename;
    TOrb_checkbox* fEnable;
};

class Tf_logbook : public QDialog
{
    Q_OBJECT

public:
    Tf_logbook(VellumCore& core, QWidget* parent = nullptr);
    void Execute(LogBookRequest& request);
    // Fills the memo as every activation does.
    void Load(const QString& logfile);
    QPlainTextEdit* Memo() const { return fMemo; }

private:
    VellumCore& fCore;
    QPlainTextEdit* fMemo;
};

class Tf_about : public QDialog
{
    Q_OBJECT

public:
    Tf_about(VellumCore& core, QWidget* parent = nullptr);
    void Execute(AboutRequest& request);

private:
    VellumCore& fCore;
    QString fHomePage;
    QLabel* fRevision;
    QLabel* fDate;
    QLabel* fLink;
};

void RegisterShellDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);

// The program's push button look, for the shell's dialogs.
TOrb_grbutton* MakeButton(const QString& caption, QWidget* parent);
