#pragma once

// Project and revision names become parts of file names (the project's
// folder in the backup location, its archives). A name that holds a path
// separator or ".." would reach outside that folder.

#include <QString>

bool IsSafeNamePart(const QString& name);

// Empty when the name can be used; else the message that refuses it.
QString ProjectNameRefusal(const QString& projectName);
