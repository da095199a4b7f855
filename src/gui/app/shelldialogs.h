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
    TOrb_edit* Edit() const { return m_edit; }

private:
    TOrb_edit* m_edit;
};

class Tf_logsettings : public QDialog
{
    Q_OBJECT

public:
    Tf_logsettings(VellumCore& core, QWidget* parent = nullptr);
    void Execute(LogSettingsRequest& request);

private:
    VellumCore& m_core;
    TOrb_edit* m_filename;
    TOrb_checkbox* m_enable;
};

class Tf_logbook : public QDialog
{
    Q_OBJECT

public:
    Tf_logbook(VellumCore& core, QWidget* parent = nullptr);
    void Execute(LogBookRequest& request);
    // Fills the memo as every activation does.
    void Load(const QString& logfile);
    QPlainTextEdit* Memo() const { return m_memo; }

private:
    VellumCore& m_core;
    QPlainTextEdit* m_memo;
};

class Tf_about : public QDialog
{
    Q_OBJECT

public:
    Tf_about(VellumCore& core, QWidget* parent = nullptr);
    void Execute(AboutRequest& request);

private:
    VellumCore& m_core;
    QString m_homePage;
    QLabel* m_revision;
    QLabel* m_date;
    QLabel* m_link;
};

void RegisterShellDialogs(DialogRegistry& registry, QWidget* parent, VellumCore& core);

// The program's push button look, for the shell's dialogs.
TOrb_grbutton* MakeButton(const QString& caption, QWidget* parent);
