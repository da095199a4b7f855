/*
 * Runs the minisign command line tool as a child process to make a key pair and to sign files with
 * it. Both operations go through one helper that turns the tool's exit into a bool, and both use
 * the secret key in the object's temporary folder, so generate() has to succeed before sign() can.
 */
#include "minisignkey.h"

#include <QFile>
#include <QProcess>

namespace {

bool run(const QStringList& arguments)
{
    QProcess process;
    // Merged because the failure warning reads standard output only; this way it also carries what
    // the tool wrote to standard error.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("minisign"), arguments);
    if (!process.waitForStarted(10000)) {
        qWarning("minisign cannot be started (Debian package minisign): %s", qPrintable(process.errorString()));
        return false;
    }
    // A tool that asks for input gets end of file at once instead of waiting for a reply nobody
    // will type.
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("minisign %s failed: %s", qPrintable(arguments.join(u' ')), process.readAll().constData());
        return false;
    }
    return true;
}

} // namespace

bool MinisignKey::generate()
{
    const QString pub = m_dir.filePath(QStringLiteral("key.pub"));
    const QString sec = m_dir.filePath(QStringLiteral("key.sec"));
    if (!run({QStringLiteral("-G"), QStringLiteral("-W"), QStringLiteral("-p"), pub, QStringLiteral("-s"), sec}))
        return false;
    QFile file(pub);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.readLine(); // the untrusted comment
    m_publicLine = QString::fromLatin1(file.readLine()).trimmed();
    return !m_publicLine.isEmpty();
}

bool MinisignKey::sign(const QString& file, const QString& trustedComment, bool legacy) const
{
    QStringList arguments{QStringLiteral("-S"),
                          QStringLiteral("-m"),
                          file,
                          QStringLiteral("-s"),
                          m_dir.filePath(QStringLiteral("key.sec")),
                          QStringLiteral("-t"),
                          trustedComment};
    if (legacy)
        arguments << QStringLiteral("-l");
    return run(arguments);
}
