#pragma once

// The encoding of text files written without a byte-order mark: the
// locale's. Qt's "System" converter is a general one that is many times
// slower than a direct converter for the same encoding, so each platform
// names the direct one when it knows it.

#include <QStringConverter>

QStringConverter::Encoding LocaleTextEncoding();
