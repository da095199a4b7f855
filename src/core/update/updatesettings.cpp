/*
 * Builds the update settings in layers: the defaults come first, then the values of the ini file
 * replace them key by key, each text read falling back to the value already set. A missing file
 * therefore yields plain defaults, while any other failed read yields the defaults together with
 * an error text.
 */
#include "updatesettings.h"

#include "buildinfo.h"
#include "common/boundedread.h"
#include "common/inifile.h"

namespace {
const QString kSection = QStringLiteral("UpdateSettings");
}

QString UpdateSettingsFileName(const QString& mainpath)
{
    // No separator is added, so mainpath must end in one: "/data/" gives
    // "/data/InternetUpdate.ini".
    return mainpath + QStringLiteral("InternetUpdate.ini");
}

UpdateSettings ReadUpdateSettings(const QString& fileName)
{
    UpdateSettings s;
    s.host = QStringLiteral(VELLUM_UPDATE_HOST);
    s.header = QStringLiteral(VELLUM_UPDATE_HEADER);
    s.installer = QStringLiteral("VellumInstall.run");
    s.appNotes = QStringLiteral("VellumInstall.txt");
    s.publicKey = QStringLiteral(VELLUM_UPDATE_PUBLIC_KEY);

    IniFile ini;
    const BoundedRead read = readBounded(fileName, kMaxUpdateSettingsSize);
    if (read.ok())
        ini.parse(read.data);
    else if (read.failure != BoundedRead::Failure::Missing)
        s.readError = QStringLiteral("Cannot read ") + fileName + QStringLiteral(": ") + read.reason;
    s.host = ini.readString(kSection, QStringLiteral("Host"), s.host);
    s.port = ini.readInteger(kSection, QStringLiteral("Port"), s.port);
    s.header = ini.readString(kSection, QStringLiteral("Header"), s.header);
    s.installer = ini.readString(kSection, QStringLiteral("Installer"), s.installer);
    s.appNotes = ini.readString(kSection, QStringLiteral("AppNotes"), s.appNotes);
    // A value of blanks alone ends up empty, which counts as no key.
    s.publicKey = ini.readString(kSection, QStringLiteral("PublicKey"), s.publicKey).trimmed();
    // A wait of no time or less would fail every request; such a value keeps the default.
    if (const int connect = ini.readInteger(kSection, QStringLiteral("ConnectTimeout"), 0); connect > 0)
        s.connectTimeout = connect;
    if (const int reply = ini.readInteger(kSection, QStringLiteral("ReplyTimeout"), 0); reply > 0)
        s.replyTimeout = reply;
    // Beyond 32 bits, so read as text.
    bool ok = false;
    // Text that is no whole number, or a negative one such as -1, keeps the 2 GiB default; 0 is
    // accepted as a cap.
    const qint64 cap = ini.readString(kSection, QStringLiteral("MaxFileSize")).trimmed().toLongLong(&ok);
    if (ok && cap >= 0)
        s.maxFileSize = cap;
    return s;
}
