#pragma once

// The list of backup locations the project dialogs offer, and what the
// backup-locations dialog does to it. Entries are kept exactly as typed;
// the list reaches "settings.ini" with the other settings.

#include "app/prompt.h"

#include <QString>

class VellumCore;

// The dialog works on the core's settings directly; nothing travels in it.
struct BackupLocationsRequest : DialogRequest
{
};

namespace BackupLocations {

// "Add": an empty text does nothing; an entry already listed (exact text) is refused.
bool add(VellumCore& core, const QString& location);
// "Modify": needs a text and a listed index; no duplicate test.
bool modify(VellumCore& core, int index, const QString& location);
// "Delete": needs a listed index; asks nothing.
bool remove(VellumCore& core, int index);
// "Explore": opens the entry's folder in the file manager.
bool explore(VellumCore& core, int index);
// A double click opens the entry's folder only when it exists.
void openIfExists(VellumCore& core, int index);
// "Browse": the folder picker, starting in the field's folder when it
// exists, else in the program's folder. Empty when cancelled.
QString browse(VellumCore& core, const QString& field);

} // namespace BackupLocations
