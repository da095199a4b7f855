#pragma once

// Dates in records are day counts: days since 1899-12-30, the fraction
// being the time of day, 0 meaning "no date". Negative counts keep the
// old convention: the integer part is the day, the fraction's magnitude
// the time.

#include <QDateTime>

double DateTimeToDays(const QDateTime& local);
QDateTime DaysToDateTime(double days);
// The wall-clock date and time of a day count, free of time-zone rules
// (a local time inside a daylight-saving gap still formats as written).
bool DaysToDateAndTime(double days, QDate& date, QTime& time);
double DateAndTimeToDays(const QDate& date, const QTime& time);
// Seconds since 1970-01-01 00:00 of the wall clock (a UTC time plus the
// zone's offset at that moment) as a day count.
double LocalSecondsToDays(qint64 localSeconds);
