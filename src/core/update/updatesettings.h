#pragma once

// "InternetUpdate.ini" in the data folder, section "UpdateSettings": where
// the update server is, the word it expects, the files it serves, the key
// that signs the installer, and how long to wait. Read once; never written.

#include <QString>

struct UpdateSettings
{
    QString host;      // "Host"
    int port = 4995;   // "Port"
    QString header;    // "Header": the word the server recognises this program by
    QString installer; // "Installer"
    QString appNotes;  // "AppNotes": the change notes shown before installing
    // "PublicKey": the key line `minisign -G` writes; the installer runs
    // only with a signature this key verifies. Empty: nothing is run.
    QString publicKey;
    int connectTimeout = 5; // "ConnectTimeout", seconds to connect
    int replyTimeout = 10;  // "ReplyTimeout", seconds for each awaited line or data block
    // "MaxFileSize", bytes: a larger announced file fails the request.
    qint64 maxFileSize = qint64(2) * 1024 * 1024 * 1024;
    // Why the file could not be read ("Cannot read <file>: ..."); empty
    // when it was read or does not exist. A check then asks no server:
    // the file may name another server or key than the defaults.
    QString readError;
};

// The most "InternetUpdate.ini" may hold: a handful of keys.
constexpr qint64 kMaxUpdateSettingsSize = 64 * 1024;

QString UpdateSettingsFileName(const QString& mainpath);
// The defaults (host, header and key as the build sets them) with the
// file's values over them; a value that does not read keeps its default.
UpdateSettings ReadUpdateSettings(const QString& fileName);
