/*
 * Builds a private folder tree, points the process's environment variables at it and publishes the
 * object through a file-level pointer until it is destroyed. The variables are process-wide and
 * the destructor does not restore them, so create the object before anything looks up a folder.
 */
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>

namespace {
TestEnvironment* s_instance = nullptr;
}

TestEnvironment::TestEnvironment()
    : m_root(QDir::tempPath() + QStringLiteral("/vellum-test-XXXXXX"))
{
    // qFatal ends the process, so no test runs on against the real folders.
    if (!m_root.isValid())
        qFatal("cannot create the test's temporary folder");
    const QString home = homeDir();
    QDir().mkpath(dataDir());
    QDir().mkpath(home + QStringLiteral("/.local/share"));
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(home + QStringLiteral("/.cache"));
    qputenv("VELLUM_DATA_DIR", dataDir().toUtf8());
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_root.path().toUtf8());
    // In test mode QStandardPaths uses separate folders below the home directory, which is
    // redirected above.
    QStandardPaths::setTestModeEnabled(true);
    // No update server unless a test names one: the start-up check of every
    // main window would otherwise look for the real one.
    QFile update(dataDir() + QStringLiteral("/InternetUpdate.ini"));
    // QFile creates no folders, so this relies on the mkpath for dataDir().
    if (!update.open(QIODevice::WriteOnly) || update.write("[UpdateSettings]\nHost=\n") < 0)
        qFatal("cannot write the test's InternetUpdate.ini");
    update.close();
    s_instance = this;
}

TestEnvironment::~TestEnvironment()
{
    s_instance = nullptr;
}

QString TestEnvironment::dataDir() const
{
    return m_root.path() + QStringLiteral("/data");
}

QString TestEnvironment::homeDir() const
{
    return m_root.path() + QStringLiteral("/home");
}

TestEnvironment* TestEnvironment::instance()
{
    return s_instance;
}
