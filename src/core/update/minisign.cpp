/*
 * Checks a file against a detached minisign signature with libsodium. VerifyMinisign() first
 * decodes the key and the four signature lines and compares algorithm marks and key ids, which
 * costs little, and only then has hashFile() read the whole file. Two Ed25519 checks follow, one
 * over the hash and one over the first signature with its trusted comment, and both must pass.
 * Each way to fail has its own SignatureCheck value, which SignatureCheckText() puts into words.
 */
#include "minisign.h"

#include <QFile>
#include <QList>

#include <sodium.h>

namespace {

constexpr qsizetype kKeyIdSize = 8;
constexpr qsizetype kAlgorithmSize = 2;

bool decode(QByteArrayView text, qsizetype size, QByteArray& bytes)
{
    const auto result =
        QByteArray::fromBase64Encoding(text.trimmed().toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    // The exact size is demanded so that the fixed offsets used later stay inside the buffer: 2 +
    // 8 + 32 = 42 bytes for a key, 2 + 8 + 64 = 74 for a signature. On refusal, bytes is left as
    // it was.
    if (!result || result.decoded.size() != size)
        return false;
    bytes = result.decoded;
    return true;
}

SignatureCheck hashFile(const QString& path, unsigned char (&hash)[crypto_generichash_BYTES_MAX],
                        const CancelFlag* cancel)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SignatureCheck::FileUnreadable;
    crypto_generichash_state state;
    // The array comes in by reference, so sizeof gives its full 64 bytes here and not the size of
    // a pointer. The hash length goes into the BLAKE2b result, so init and final must name the
    // same one.
    crypto_generichash_init(&state, nullptr, 0, sizeof hash);
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        if (cancel && cancel->requested())
            return SignatureCheck::Cancelled;
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return SignatureCheck::FileUnreadable;
        if (n == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.constData()), quint64(n));
    }
    crypto_generichash_final(&state, hash, sizeof hash);
    // Here Verified means only that the hash is complete; the caller goes on to the signature
    // checks.
    return SignatureCheck::Verified;
}

} // namespace

SignatureCheck VerifyMinisign(const QString& file, const QByteArray& signature, const QString& publicKey,
                              const CancelFlag* cancel)
{
    // sodium_init() returns 1 when the library is already set up, so only a negative value is a
    // failure and repeated calls do no harm.
    if (sodium_init() < 0)
        return SignatureCheck::FileUnreadable;
    if (publicKey.trimmed().isEmpty())
        return SignatureCheck::NoPublicKey;
    QByteArray key;
    if (!decode(publicKey.toLatin1(), kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES, key)
        || !key.startsWith("Ed"))
        return SignatureCheck::BadPublicKey;

    // untrusted comment, signature, trusted comment, global signature
    QList<QByteArray> lines = signature.split('\n');
    // Lines ending in CR LF keep their CR after the split. It has to go before the trusted comment
    // is checked, since it would otherwise count as part of the signed text.
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QByteArray trustedPrefix = "trusted comment: ";
    QByteArray sig;
    QByteArray global;
    // The line count is tested first because at() needs the lines to exist. A final line break
    // only adds an empty fifth piece, which is ignored.
    if (lines.size() < 4 || !lines.at(0).startsWith("untrusted comment: ") || !lines.at(2).startsWith(trustedPrefix)
        || !decode(lines.at(1), kAlgorithmSize + kKeyIdSize + crypto_sign_BYTES, sig)
        || !decode(lines.at(3), crypto_sign_BYTES, global))
        return SignatureCheck::BadSignature;
    // "Ed" signs the whole file unhashed; only the hashed form is taken, so
    // a large installer is never read into memory at once.
    if (sig.startsWith("Ed"))
        return SignatureCheck::Legacy;
    if (!sig.startsWith("ED"))
        return SignatureCheck::BadSignature;
    // The key id only tells a signature by another key from a changed file, for a clearer message;
    // it proves nothing, and the two checks below decide.
    if (sig.mid(kAlgorithmSize, kKeyIdSize) != key.mid(kAlgorithmSize, kKeyIdSize))
        return SignatureCheck::OtherKey;

    const auto* pk = reinterpret_cast<const unsigned char*>(key.constData() + kAlgorithmSize + kKeyIdSize);
    const auto* fileSignature = reinterpret_cast<const unsigned char*>(sig.constData() + kAlgorithmSize + kKeyIdSize);
    unsigned char hash[crypto_generichash_BYTES_MAX];
    if (const SignatureCheck hashed = hashFile(file, hash, cancel); hashed != SignatureCheck::Verified)
        return hashed;
    if (crypto_sign_verify_detached(fileSignature, hash, sizeof hash, pk) != 0)
        return SignatureCheck::Mismatch;

    // The second signature covers the 64 raw bytes of the first one, without mark and key id,
    // followed by the comment text without its "trusted comment: " prefix. Any other order or
    // length makes the check fail.
    const QByteArray signedComment = QByteArray(sig.constData() + kAlgorithmSize + kKeyIdSize, crypto_sign_BYTES)
        + lines.at(2).mid(trustedPrefix.size());
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global.constData()),
                                    reinterpret_cast<const unsigned char*>(signedComment.constData()),
                                    quint64(signedComment.size()), pk)
        != 0)
        return SignatureCheck::Mismatch;
    return SignatureCheck::Verified;
}

QString SignatureCheckText(SignatureCheck check)
{
    // There is no default case, so a compiler can point out a new value that has no text yet.
    switch (check) {
    case SignatureCheck::Verified: return QStringLiteral("Installer signature verified.");
    case SignatureCheck::NoPublicKey: return QStringLiteral("No public key configured to verify the installer.");
    case SignatureCheck::BadPublicKey: return QStringLiteral("The configured public key is not a minisign key.");
    case SignatureCheck::BadSignature: return QStringLiteral("The installer's signature is malformed.");
    case SignatureCheck::Legacy:
        return QStringLiteral("The installer's signature is of the legacy kind (minisign -l), which is not taken.");
    case SignatureCheck::OtherKey: return QStringLiteral("The installer was signed with another key.");
    case SignatureCheck::Mismatch: return QStringLiteral("The installer does not match its signature.");
    case SignatureCheck::FileUnreadable: return QStringLiteral("The installer cannot be read for verification.");
    case SignatureCheck::Cancelled: return QStringLiteral("The check of the installer's signature was stopped.");
    }
    return QString();
}
