/*
 * Scans back from the end, so whichever comes first, dot or separator, decides: "a.b/c" with
 * ".txt" gives "a.b/c.txt".
 */
#include "window/platform/filenames.h"

QString ChangeFileExt(const QString& path, const QString& extension) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'.')
            return path.left(i) + extension;
        if (c == u'\\' || c == u'/' || c == u':')
            break;
    }
    return path + extension;
}
