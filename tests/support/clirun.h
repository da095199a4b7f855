#pragma once

// Runs the real vellum-cli, as a person at a shell would, with its
// settings and log in a data folder of the test's choosing.

#include <QString>
#include <QStringList>

struct CliRun
{
    int exitCode = -1; // -1: it did not end in time
    QString out;
    QString err;
};

CliRun runCli(const QString& dataFolder, const QStringList& args);
// The same, started through `prefix` (unshare, faketime: the program and
// its arguments, vellum-cli's path follows) with `env` ("NAME=value") added.
CliRun runCliWith(const QString& dataFolder, const QStringList& args, const QStringList& prefix,
                  const QStringList& env = {});
// The program runCli starts.
QString cliPath();

// runCli, sending `signal` at a moment the program holds `file` open (it is
// stopped meanwhile, so the moment cannot pass unseen). `caught` is false
// when it ended first or never opened the file; `exitCode` is -1 when it
// did not end normally.
struct InterruptedRun : CliRun
{
    bool caught = false;
};
InterruptedRun runCliInterrupted(const QString& dataFolder, const QStringList& args, const QString& file, int signal);

// A test's settings folder, the folder it archives and its project file,
// all under one root.
struct CliFolders
{
    QString data;
    QString source;
    QString project;
};

// Makes the data folder and the project's folder; the source is the test's.
bool makeCliFolders(const QString& root, CliFolders& folders);
