#pragma once

// Ordering of list and table texts when a column is sorted: plain text by
// UTF-16 code unit (case-sensitive, a proper prefix first), or by date and
// time when both texts read as the locale's date-time.

#include <QString>

struct SortKey
{
    QString text;
    double days = 0;
    bool isDateTime = false;
};

SortKey MakeSortKey(const QString& text, bool asDateTime);

// Negative, zero or positive. Two date-times compare by their moment; a
// pair in which either one is no date-time compares as plain text.
int CompareSortKeys(const SortKey& a, const SortKey& b);
