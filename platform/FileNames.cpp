/*
 * Tests file names by their text alone, without touching the disk. PathMatchSpecNoCase cuts the
 * path to its last component and tries the listed patterns through WildcardMatch until one fits;
 * the other functions stand alone. Only '/' separates folders here, so a backslash counts as part
 * of a name.
 */
#include "platform/FileNames.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Iterative wildcard match with backtracking on the last '*'.
bool WildcardMatch(QStringView name, QStringView pattern)
{
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' ||
                                   pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP >= 0) {
            // The last '*' takes one more character and matching resumes after it. For "abcb"
            // against "*b" the first 'b' fits but 'c' is left over, so the star grows to "abc" and
            // the final 'b' fits.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool PathMatchSpecNoCase(const QString& path, const QString& patterns)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QStringView name = QStringView(path).mid(slash + 1);
    for (const QString& pattern : patterns.split(';', Qt::SkipEmptyParts)) {
        const QString trimmed = pattern.trimmed();
        // "*.*" also accepts names without a dot, which WildcardMatch would refuse.
        if (trimmed == QLatin1String("*.*") || WildcardMatch(name, trimmed))
            return true;
    }
    return false;
}

QString FileExtension(const QString& path)
{
    const QString name = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool ExtensionEqualsNoCase(const QString& a, const QString& b)
{
    auto strip = [](const QString& s) { return s.startsWith('.') ? s.mid(1) : s; };
    return strip(a).compare(strip(b), Qt::CaseInsensitive) == 0;
}

bool IsValidFileName(const QString& text)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    for (QChar c : text)
        if (forbidden.contains(c))
            return false;
    return true;
}

bool IsUrl(const QString& path)
{
    static const QRegularExpression url(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    return url.match(path).hasMatch();
}
