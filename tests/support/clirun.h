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
