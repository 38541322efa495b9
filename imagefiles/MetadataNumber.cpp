// Numbers and angles typed as metadata values. The text is scanned the way the C
// library's scanf family reads it, over a byte copy of the text in which every
// character outside ASCII stands as one byte, so positions match the characters.

#include "imagefiles/MetadataDefs.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <locale.h>
#include <string>

namespace {

// One byte per character: ASCII as it is, the degree sign U+00BA as 0x01, anything
// else as 0x02 (neither reads as part of a number).
std::string ScanBytes(const QString& text)
{
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        bytes.push_back(u == 0x00BA ? '\x01' : u < 0x80 && u != 0 ? char(u) : '\x02');
    }
    return bytes;
}

locale_t CLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return c;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtod in the C locale from position `pos`; the position after the number, or
// `pos` when none was read.
std::size_t ReadDouble(const std::string& s, std::size_t pos, double& value)
{
    const char* start = s.c_str() + pos;
    char* end = nullptr;
    value = strtod_l(start, &end, CLocale());
    return pos + std::size_t(end - start);
}

std::size_t ReadInteger(const std::string& s, std::size_t pos, long long& value)
{
    const char* start = s.c_str() + pos;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(start, &end, 10);
    return pos + std::size_t(end - start);
}

// A small scanf over the forms used here: 'c' reads any one character, 'd' an int
// (after blanks), 'f' a double (after blanks); every other character must match
// itself. Returns the fields read before the first mismatch; `end` is where the
// scan stopped.
struct ScanResult
{
    int fields = 0;
    std::size_t end = 0;
    char letter = 0;
    long long ints[3] = {0, 0, 0};
    double number = 0;
};

ScanResult Scan(const std::string& s, const char* form)
{
    ScanResult r;
    std::size_t pos = 0;
    int intIndex = 0;
    for (const char* f = form; *f; ++f) {
        if (*f == 'c') {
            if (pos >= s.size())
                break;
            r.letter = s[pos++];
        } else if (*f == 'd' || *f == 'f') {
            std::size_t at = pos;
            while (at < s.size() && IsBlank(s[at]))
                ++at;
            std::size_t next;
            if (*f == 'd') {
                long long v = 0;
                next = ReadInteger(s, at, v);
                if (next != at && intIndex < 3)
                    r.ints[intIndex++] = v;
            } else {
                next = ReadDouble(s, at, r.number);
            }
            if (next == at)
                break;
            pos = next;
        } else {
            if (pos >= s.size() || s[pos] != *f)
                break;
            ++pos;
            continue;
        }
        ++r.fields;
    }
    r.end = pos;
    return r;
}

double Angle(const ScanResult& r) { return double(r.ints[0]) + double(r.ints[1]) / 60.0 + double(r.ints[2]) / 3600.0; }

QChar LetterOf(char c) { return QChar(c == '\x01' ? char16_t(0x00BA) : char16_t(static_cast<unsigned char>(c))); }

} // namespace

bool ApplyHemisphereLetter(double& value, QChar letter, bool isLatitude)
{
    const char16_t c = letter.unicode();
    const char16_t keep = isLatitude ? u'N' : u'E';
    const char16_t flip = isLatitude ? u'S' : u'W';
    if (c == keep || c == keep + 0x20)
        return true;
    if (c == flip || c == flip + 0x20) {
        if (value > 0)
            value = -value;
        return true;
    }
    return false;
}

bool ParseMetadataNumber(const QString& text, double& value, bool isLatitude)
{
    if (text.isEmpty())
        return false;
    const std::string s = ScanBytes(text);

    // The whole text as one number.
    if (ReadDouble(s, 0, value) == s.size())
        return true;

    // A number with a hemisphere letter "E"/"e", which the number reader would take
    // for an exponent.
    if (s.back() == 'E' || s.back() == 'e') {
        const std::string head = s.substr(0, s.size() - 1);
        double v = 0;
        if (!head.empty() && ReadDouble(head, 0, v) == head.size()) {
            value = v;
            if (ApplyHemisphereLetter(value, QChar(char16_t(s.back())), isLatitude))
                return true;
        }
    }

    // A number and one character.
    {
        const ScanResult r = Scan(s, "fc");
        if (r.fields == 2) {
            value = r.number;
            if (ApplyHemisphereLetter(value, LetterOf(r.letter), isLatitude))
                return true;
        }
    }

    // A letter, then degrees, minutes and seconds.
    for (const char* form : {"cd.d.d", "cd\x01" "d'd\"", "cd\x01" "d.d'"}) {
        const ScanResult r = Scan(s, form);
        if (r.fields == 4) {
            value = Angle(r);
            if (ApplyHemisphereLetter(value, LetterOf(r.letter), isLatitude))
                return true;
            break;
        }
    }

    // Degrees first, the whole text, with or without a hemisphere letter after.
    for (const char* form : {"d.d.d", "d\x01" "d'd\"", "d\x01" "d.d'"}) {
        const ScanResult r = Scan(s, form);
        if (r.fields != 3)
            continue;
        if (r.end == s.size()) {
            value = Angle(r);
            return true;
        }
        if (r.end + 1 == s.size()) {
            value = Angle(r);
            return ApplyHemisphereLetter(value, LetterOf(s.back()), isLatitude);
        }
    }
    return false;
}

double LeadingDouble(const QString& text)
{
    double value = 0;
    ReadDouble(ScanBytes(text), 0, value);
    return value;
}

long long LeadingInteger(const QString& text)
{
    long long value = 0;
    ReadInteger(ScanBytes(text), 0, value);
    return value;
}

bool ReadsWholeAsDouble(const QString& text, double& value)
{
    const std::string s = ScanBytes(text);
    return !s.empty() && ReadDouble(s, 0, value) == s.size() && s.find_first_not_of(" \t\n\v\f\r") != std::string::npos;
}

bool ReadsWholeAsInteger(const QString& text, long long& value)
{
    const std::string s = ScanBytes(text);
    return !s.empty() && ReadInteger(s, 0, value) == s.size() && s.find_first_not_of(" \t\n\v\f\r") != std::string::npos;
}
