#pragma once

// Real servers on 127.0.0.1 for the distribution tests, each on a port the
// system picks, stopped (and waited for) when the object goes.

#include <QDir>
#include <QProcess>
#include <QString>
#include <QTest>

#ifndef VELLUM_TEST_SOURCE_DIR
#define VELLUM_TEST_SOURCE_DIR VELLUM_SOURCE_DIR "/tests/distribution"
#endif

class LoopbackServer
{
public:
    // Runs Debian's python3 with `script` (beside this file) and `arguments`;
    // the script prints its port on the first line (and more lines when it
    // has more to tell, read with line()).
    LoopbackServer(const QString& script, const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(QStringList{QStringLiteral(VELLUM_TEST_SOURCE_DIR "/") + script} + arguments);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        const QString first = line();
        bool ok = false;
        m_port = first.toInt(&ok);
        if (!ok)
            m_port = 0;
    }
    ~LoopbackServer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(2000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    bool running() const { return m_port > 0 && m_process.state() == QProcess::Running; }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

    QString line()
    {
        for (int i = 0; i < 300 && !m_process.canReadLine(); ++i) {
            if (!m_process.waitForReadyRead(100) && m_process.state() != QProcess::Running)
                break;
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
    int m_port = 0;
};
