#pragma once

// Detached minisign signatures: Ed25519 over the BLAKE2b-512 hash of the
// file, plus a second signature over the first one and its trusted
// comment. A downloaded installer runs only when this says Verified.

#include "common/cancelflag.h"

#include <QByteArray>
#include <QString>

enum class SignatureCheck {
    Verified,
    NoPublicKey,  // none configured
    BadPublicKey, // not a minisign public key line
    BadSignature, // not a minisign signature
    Legacy,       // the unhashed legacy form (minisign -l), not taken
    OtherKey,     // made with a different key
    Mismatch,     // the file or the trusted comment is not what was signed
    FileUnreadable,
    Cancelled, // stopped before the file was read to its end
};

// `publicKey` is the key line `minisign -G` writes (base64 of "Ed", the
// key id and the key); `signature` the text of the ".minisig" file.
// `cancel` is polled between the blocks of the file.
SignatureCheck VerifyMinisign(const QString& file, const QByteArray& signature, const QString& publicKey,
                              const CancelFlag* cancel = nullptr);

// A short reason for the update log.
QString SignatureCheckText(SignatureCheck check);
