#pragma once

// The destination pane of the distribution dialog without its widgets: the
// lines the list shows, the five edit fields, the operations on the open
// project's destination list with their messages, and destination files
// (".ddest"), which carry one destination from project to project.

#include <QString>
#include <QStringList>

class VellumCore;
struct tdestinationrecord;
struct tdistributionrecord;

// The pane's edit fields as typed; Port is text until "Add" reads it.
struct DestinationFields
{
    QString host;
    QString port = QStringLiteral("21");
    QString username;
    QString password;
    QString folder;

    bool operator==(const DestinationFields&) const = default;
};

namespace Destinations {

// "[FTP] host (folder)" or "[DIR] folder".
QString lineText(const tdestinationrecord& destination);
QStringList lines(const tdistributionrecord& distribution);
DestinationFields fieldsOf(const tdestinationrecord& destination);

// Above the file lists: "<date time>, <user> (<version>)" or "Never distributed".
QString summaryText(const tdistributionrecord& distribution);

// Browse is offered only for folder destinations; the FTP fields only for
// FTP destinations.
inline bool browseVisible(const QString& host)
{
    return host.isEmpty();
}
inline bool ftpFieldsEnabled(const QString& host)
{
    return !host.isEmpty();
}

// The operations; each shows its message and reports whether it changed
// the list. Add, Modify and Delete mark the project changed.
bool add(VellumCore& core, const DestinationFields& fields);
bool modify(VellumCore& core, int index, const DestinationFields& fields);
bool remove(VellumCore& core, int index);
// Reorder without marking the project changed; false at either end.
bool moveUp(VellumCore& core, int index);
bool moveDown(VellumCore& core, int index);
// "Browse": the folder picker from the Folder field; empty when cancelled.
QString browse(VellumCore& core, const QString& folder);

// Destination files: section "destination", keys host, port, username,
// password, folder. A missing key reads empty (Port "21"). False, with the
// reason ("Cannot read <file>: ..."), when the file cannot be read at all.
bool readDestinationFile(const QString& fileName, DestinationFields& fields, QString& error);
// The most a destination file may hold: five short fields.
constexpr qint64 kMaxDestinationFileSize = 64 * 1024;
bool writeDestinationFile(const QString& fileName, const DestinationFields& fields, QString* error = nullptr);
// "Import": asks for a file, fills `fields` from it and runs Add.
bool importFile(VellumCore& core, DestinationFields& fields);
// "Export": asks for a file name and writes the fields as they stand,
// readable by the owner alone (it holds the password).
bool exportFile(VellumCore& core, const DestinationFields& fields);

} // namespace Destinations
