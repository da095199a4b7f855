#pragma once

#include <QIODevice>
#include <QJsonObject>
#include <QJsonValue>

struct tprojectrecord;

// A date as {"iso": "2026-01-02T03:04:05", "days": 46024.127...}; "iso" is
// null for a date that is not set. Wall-clock time, as stored.
QJsonValue DateToJson(double days);
// A caret list as an array of its lines.
QJsonValue CaretListToJson(const QString& caretList);
// Every stored field; revisions and releases oldest first.
QJsonObject ProjectToJson(const tprojectrecord& project);
// QJsonDocument(ProjectToJson(project)).toJson(Indented), byte for byte,
// written one record at a time: a project of a million revisions is never
// held a second time as a document several times the size of its file.
bool WriteProjectJson(const tprojectrecord& project, QIODevice& out);
