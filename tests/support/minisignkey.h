#pragma once

// A minisign key pair made with the real minisign tool, for signing test
// installers. The secret key is left unencrypted (tests only).

#include <QString>
#include <QTemporaryDir>

class MinisignKey
{
public:
    // False (with a warning) when minisign is missing or fails.
    bool generate();
    // The key line of the public key file: what "PublicKey" holds.
    QString publicKeyLine() const { return m_publicLine; }
    // Writes `file`.minisig beside the file; `legacy` signs the file unhashed.
    bool sign(const QString& file, const QString& trustedComment = QStringLiteral("test build"),
              bool legacy = false) const;

private:
    QTemporaryDir m_dir;
    QString m_publicLine;
};
