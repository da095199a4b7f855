#pragma once

// The revision history text file: the project's description and every
// revision, latest first, between separator rows of 29 characters.

#include <QStringList>

struct tprojectrecord;

// The file's lines (each written with CR LF). `user` adds the "By: " line
// when not empty; `now` is the day count written as "File updated".
QStringList RevisionHistoryLines(const tprojectrecord& project, const QString& user, double now);
