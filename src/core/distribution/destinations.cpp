/*
 * Edits the project's list of distribution targets, each a folder or an FTP server, and moves
 * single targets to and from files. Input arrives as text fields; add() and modify() pass it
 * through fromFields(), which checks it and fills a record, and only a record that passed enters
 * the list. Adding, modifying and removing also stamp the project as changed, in memory only.
 * Importing reads a file into the fields and then takes the same path as add(). Refusals and
 * results are shown through the core's prompt.
 */
#include "destinations.h"

#include "app/applog.h"
#include "app/prompt.h"
#include "app/vellumcore.h"
#include "common/boundedread.h"
#include "common/clock.h"
#include "common/fileutils.h"
#include "common/inifile.h"
#include "common/localeformat.h"
#include "common/pathutils.h"
#include "model/projectrecords.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("destination");
const QString kFilter = QStringLiteral("Destination files (*.ddest)|*.ddest");

// Refuses a definition with neither host nor folder, and an FTP port that
// is no port. Empty text when the fields are usable.
QString refusal(const DestinationFields& fields, int& port)
{
    if (fields.host.isEmpty() && fields.folder.isEmpty())
        return QStringLiteral("Invalid definition for destination\nHost or Folder must be defined.");
    bool ok = false;
    port = fields.port.trimmed().toInt(&ok);
    // Without a host the port is not used, so text that is no number falls back to 21 instead of
    // being refused.
    if (fields.host.isEmpty()) {
        if (!ok)
            port = 21;
        return QString();
    }
    // With a host, an empty port is refused too, since toInt() fails on it; " 2121 " passes
    // because it was trimmed.
    if (!ok || port < 1 || port > 65535)
        return QStringLiteral("Invalid definition for destination\nPort must be a number from 1 to 65535.");
    return QString();
}

// Shows the refusal itself, so callers just return. The record is not touched until the fields
// have passed.
bool fromFields(VellumCore& core, const DestinationFields& fields, tdestinationrecord& destination)
{
    int port = 21;
    const QString refused = refusal(fields, port);
    if (!refused.isEmpty()) {
        core.prompt().error(refused);
        return false;
    }
    // A trusted server key belongs to the server it was seen on.
    if (destination.host != fields.host || destination.port != port)
        destination.trust.clear();
    // The assignments must follow the comparison above, or a change of server would go unnoticed.
    // Going from port 21 to 2121 drops the trusted key; a new password or folder keeps it.
    destination.host = fields.host;
    destination.port = port;
    destination.username = fields.username;
    destination.password = fields.password;
    destination.folder = fields.folder;
    return true;
}

void markChanged(VellumCore& core)
{
    core.project.modified = Clock::now();
    core.project.modifier = core.settings.user;
}

bool validIndex(const tdistributionrecord& d, int index)
{
    return index >= 0 && index < d.destination.size();
}

} // namespace

namespace Destinations {

// The host alone decides the kind, as in refusal(): host "server" with folder "/pub" gives "[FTP]
// server (/pub)", and no host gives "[DIR] /pub".
QString lineText(const tdestinationrecord& destination)
{
    if (destination.host.isEmpty())
        return QStringLiteral("[DIR] ") + destination.folder;
    return QStringLiteral("[FTP] ") + destination.host + QStringLiteral(" (") + destination.folder + QLatin1Char(')');
}

// Line n stands for destination n, so a row picked from this list can be passed as the index to
// modify(), remove() and the two move functions.
QStringList lines(const tdistributionrecord& distribution)
{
    QStringList result;
    for (const tdestinationrecord& destination : distribution.destination)
        result << lineText(destination);
    return result;
}

// The way back from fromFields(), with the port as text. The trusted key is not among the fields,
// so a record rebuilt from them alone would lose it.
DestinationFields fieldsOf(const tdestinationrecord& destination)
{
    return {destination.host, QString::number(destination.port), destination.username, destination.password,
            destination.folder};
}

QString summaryText(const tdistributionrecord& distribution)
{
    // A time of 0 marks a project that was never distributed; the name and version are then left
    // out.
    if (distribution.lastdistributed == 0)
        return QStringLiteral("Never distributed");
    return LocaleFormat::DateTimeToStr(distribution.lastdistributed) + QStringLiteral(", ") + distribution.distributedby
        + QStringLiteral(" (") + distribution.distributedversion + QLatin1Char(')');
}

bool add(VellumCore& core, const DestinationFields& fields)
{
    tdestinationrecord destination;
    if (!fromFields(core, fields, destination))
        return false;
    tdistributionrecord& d = core.project.distrib;
    d.destination.append(destination);
    // The separate count has to follow the list's size whenever an entry is added or removed.
    d.destinations = int(d.destination.size());
    markChanged(core);
    core.prompt().information(QStringLiteral("Destination added."));
    return true;
}

bool modify(VellumCore& core, int index, const DestinationFields& fields)
{
    tdistributionrecord& d = core.project.distrib;
    if (!validIndex(d, index)) {
        core.prompt().error(QStringLiteral("No distribution item selected."));
        return false;
    }
    // Works on a copy, so refused fields leave the project as it was. Starting from the stored
    // record, not a blank one, is what lets the trusted key survive an edit that keeps host and
    // port.
    tdestinationrecord destination = d.destination.at(index);
    if (!fromFields(core, fields, destination))
        return false;
    d.destination[index] = destination;
    markChanged(core);
    core.prompt().information(QStringLiteral("Destination modified."));
    return true;
}

bool remove(VellumCore& core, int index)
{
    tdistributionrecord& d = core.project.distrib;
    if (!validIndex(d, index)) {
        core.prompt().error(QStringLiteral("No distribution item selected."));
        return false;
    }
    // Later entries move down by one, so indexes the caller holds beyond this one are out of date
    // afterwards.
    d.destination.removeAt(index);
    d.destinations = int(d.destination.size());
    markChanged(core);
    core.prompt().information(QStringLiteral("Destination deleted."));
    return true;
}

// Swaps with the neighbour above: index 2 trades places with 1, and the entry is then found at
// index - 1. The first entry and a bad index give false without a message.
bool moveUp(VellumCore& core, int index)
{
    tdistributionrecord& d = core.project.distrib;
    if (!validIndex(d, index) || index == 0)
        return false;
    d.destination.swapItemsAt(index, index - 1);
    return true;
}

bool moveDown(VellumCore& core, int index)
{
    tdistributionrecord& d = core.project.distrib;
    // The last entry has no neighbour below, and in a list of one, index 0 is already the last.
    if (!validIndex(d, index) || index == d.destination.size() - 1)
        return false;
    d.destination.swapItemsAt(index, index + 1);
    return true;
}

// An empty result means that no folder was chosen; callers should then keep the folder they have.
QString browse(VellumCore& core, const QString& folder)
{
    const QString chosen =
        BrowseForFolder(core.prompt(), QStringLiteral("Select folder to Distribute to"), folder, true);
    return chosen.isEmpty() ? QString() : GetUniversalName(chosen);
}

bool readDestinationFile(const QString& fileName, DestinationFields& fields, QString& error)
{
    // Cleared before reading, so a failed read leaves blank fields and not those of an earlier
    // file.
    fields = DestinationFields();
    const BoundedRead read = readBounded(fileName, kMaxDestinationFileSize);
    if (!read.ok()) {
        error = QStringLiteral("Cannot read ") + fileName + QStringLiteral(": ") + read.reason;
        return false;
    }
    IniFile ini;
    ini.parse(read.data);
    fields.host = ini.readString(kSection, QStringLiteral("host"));
    // Only a missing port becomes 21. Text that is no valid port is passed on as it stands and
    // judged later, when add() checks the fields.
    fields.port = ini.readString(kSection, QStringLiteral("port"), QStringLiteral("21"));
    fields.username = ini.readString(kSection, QStringLiteral("username"));
    fields.password = ini.readString(kSection, QStringLiteral("password"));
    fields.folder = ini.readString(kSection, QStringLiteral("folder"));
    return true;
}

bool writeDestinationFile(const QString& fileName, const DestinationFields& fields, QString* error)
{
    // Written anew: what a file of that name held before is not kept.
    IniFile ini;
    ini.setFileName(fileName);
    // The file will hold the password, so it is limited to its owner; this has to be set before
    // save() creates it.
    ini.setOwnerOnly(true);
    ini.writeString(kSection, QStringLiteral("host"), fields.host);
    ini.writeString(kSection, QStringLiteral("port"), fields.port);
    ini.writeString(kSection, QStringLiteral("username"), fields.username);
    ini.writeString(kSection, QStringLiteral("password"), fields.password);
    ini.writeString(kSection, QStringLiteral("folder"), fields.folder);
    if (ini.save())
        return true;
    // The reason is optional: a caller that passes null learns only that saving failed.
    if (error)
        *error = ini.errorString();
    return false;
}

// False covers a cancelled dialog, an unreadable file and refused fields; only the last two show a
// message. The fields keep what was read even when add() refuses them, so the caller can still
// show them.
bool importFile(VellumCore& core, DestinationFields& fields)
{
    FileDialogRequest request;
    request.startFolder = core.settings.mainpath;
    request.filter = kFilter;
    const QString file = core.prompt().openFileName(request);
    if (file.isEmpty())
        return false;
    QString error;
    if (!readDestinationFile(file, fields, error)) {
        core.prompt().error(error);
        return false;
    }
    return add(core, fields);
}

bool exportFile(VellumCore& core, const DestinationFields& fields)
{
    FileDialogRequest request;
    request.startFolder = core.settings.mainpath;
    request.filter = kFilter;
    QString file = core.prompt().saveFileName(request);
    if (file.isEmpty())
        return false;
    // "office" becomes "office.ddest", while a name that already has an extension, such as
    // "office.txt", is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".ddest");
    QString error;
    // The fields are written without being checked here; the check comes when the file is
    // imported.
    if (!writeDestinationFile(file, fields, &error)) {
        core.prompt().error(QStringLiteral("Failed to save destination file ") + file + QStringLiteral(".\n") + error);
        return false;
    }
    core.prompt().information(QStringLiteral("Destination file saved."));
    return true;
}

} // namespace Destinations
