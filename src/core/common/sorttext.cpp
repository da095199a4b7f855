#include "sorttext.h"

#include "common/localeformat.h"

SortKey MakeSortKey(const QString& text, bool asDateTime)
{
    SortKey key;
    key.text = text;
    if (asDateTime)
        key.isDateTime = LocaleFormat::TryStrToDateTime(text, key.days);
    return key;
}

int CompareSortKeys(const SortKey& a, const SortKey& b)
{
    // Compared as numbers, not as their decimal text, so dates outside the
    // range with five-digit day numbers still sort by time.
    if (a.isDateTime && b.isDateTime)
        return a.days < b.days ? -1 : (a.days > b.days ? 1 : 0);
    return QString::compare(a.text, b.text, Qt::CaseSensitive);
}
