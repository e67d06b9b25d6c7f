#pragma once

#include <QString>

// The path with its extension replaced by extension (which brings its own "."): cut at the last "."
// that comes after every "\", "/" and ":", or, with no such ".", the extension appended.
QString ChangeFileExt(const QString& path, const QString& extension);
