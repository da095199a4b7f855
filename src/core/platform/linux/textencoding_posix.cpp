#include "platform/textencoding.h"

QStringConverter::Encoding LocaleTextEncoding()
{
    // Qt takes the locale's 8-bit text to be UTF-8 on every Unix system.
    return QStringConverter::Utf8;
}
