/*
 * Implements find, match, gmatch and gsub on one backtracking matcher, PatternMatch. Each Lua
 * function reads its arguments, builds a matcher on the C stack and calls MatchAt for one start
 * position after another. The captures stay in the object until the next MatchAt, so they have to
 * be pushed before it. Inside, MatchItems walks the pattern in a loop and goes through Match again
 * wherever a later failure must be able to come back to a choice. The matcher holds bare pointers
 * into the Lua strings, which stay reachable as arguments or upvalues meanwhile.
 */
#include "measure/objects/ScriptPatterns.h"

#include <lua.hpp>

#include <cstddef>
#include <cstring>
#include <string.h> // memmem

namespace {

constexpr char kEscape = '%';
// HasSpecials looks for these to decide whether find needs the matcher. A lone ']' is not among
// them, since the matcher takes it as an ordinary character too.
constexpr char kSpecials[] = "^$*+?.([%-";
// The matcher's recursion: each quantified item or capture costs one level.
constexpr int kMaxMatchDepth = 200;
// Steps of the matcher between two turns of the count hook.
constexpr unsigned kStepsPerTurn = 4096;

// Both marks are negative because a real capture length is zero or more. An opened group carries
// -1 until its ')' is reached, while '()' carries -2 from the start.
constexpr std::ptrdiff_t kCaptureUnfinished = -1;
constexpr std::ptrdiff_t kCapturePosition = -2;

// The character classes of patterns, in ASCII whatever the locale, as LuaJIT has them.
bool IsClassMember(int c, int cl)
{
    // An upper-case letter asks for the complement: 'D' is looked up as 'd' and the answer is
    // turned round at the end. Bytes from 128 up belong to none of the classes, so %a refuses them
    // and %A accepts them.
    const bool upper = cl >= 'A' && cl <= 'Z';
    const int lower = upper ? cl - 'A' + 'a' : cl;
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool digit = c >= '0' && c <= '9';
    bool member = false;
    switch (lower) {
    case 'a': member = alpha; break;
    case 'c': member = c < 32 || c == 127; break;
    case 'd': member = digit; break;
    case 'g': member = c > 32 && c < 127; break;
    case 'l': member = c >= 'a' && c <= 'z'; break;
    case 'p': member = c > 32 && c < 127 && !alpha && !digit; break;
    case 's': member = c == ' ' || (c >= '\t' && c <= '\r'); break;
    case 'u': member = c >= 'A' && c <= 'Z'; break;
    case 'w': member = alpha || digit; break;
    case 'x': member = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); break;
    case 'z': member = c == 0; break;
    // Any other character stands for itself, compared as it was given: '%.' matches only a full
    // stop, and a letter that names no class is not complemented in upper case.
    default: return cl == c;
    }
    return upper ? !member : member;
}

// One match of a pattern against a subject, with its captures.
class PatternMatch
{
public:
    PatternMatch(lua_State* L, const char* subject, std::size_t subjectLength, const char* pattern,
                 std::size_t patternLength)
        : m_L(L), m_subject(subject), m_subjectEnd(subject + subjectLength), m_patternEnd(pattern + patternLength)
    {
    }

    // The end of a match of the pattern from `p` at `s`, or null.
    const char* MatchAt(const char* s, const char* p)
    {
        // Captures and depth start afresh for each start position, but m_steps runs on. A scan
        // made of many short attempts therefore still reaches the hook.
        m_level = 0;
        m_depth = 0;
        return Match(s, p);
    }

    // Pushes the captures of the last match (the whole match when it has none and
    // `s` is given); returns their number.
    int PushCaptures(const char* s, const char* e)
    {
        // FindOrMatch passes null for `s` when it has already pushed the positions for find; a
        // pattern without captures then adds no further values.
        const int count = (m_level == 0 && s) ? 1 : m_level;
        luaL_checkstack(m_L, count, "too many captures");
        for (int i = 0; i < count; ++i)
            PushCapture(i, s, e);
        return count;
    }

    void PushCapture(int i, const char* s, const char* e)
    {
        // Without captures, index 0 means the whole match. That is how '%1' in a replacement and
        // the key of a table lookup work for a pattern without groups.
        if (i >= m_level) {
            if (i != 0)
                luaL_error(m_L, "invalid capture index");
            lua_pushlstring(m_L, s, std::size_t(e - s));
            return;
        }
        const std::ptrdiff_t length = m_captures[i].length;
        // A pattern such as '(a' can match, because the matcher simply runs out of pattern; the
        // missing ')' is noticed only when the capture is pushed.
        if (length == kCaptureUnfinished)
            luaL_error(m_L, "unfinished capture");
        // Scripts count from 1, so a position capture at offset 3 is handed over as 4.
        if (length == kCapturePosition)
            lua_pushinteger(m_L, lua_Integer(m_captures[i].start - m_subject + 1));
        else
            lua_pushlstring(m_L, m_captures[i].start, std::size_t(length));
    }

    const char* SubjectEnd() const { return m_subjectEnd; }

private:
    // Counts a step; every so many, the count hook (the run's clock) has its turn
    // and may end the run with an error.
    void Step()
    {
        // Nothing happens unless a count hook is set on the state. The counter may wrap round
        // freely, since 4096 is a power of two and the rhythm survives the overflow.
        if (++m_steps % kStepsPerTurn != 0 || !(lua_gethookmask(m_L) & LUA_MASKCOUNT))
            return;
        if (lua_Hook hook = lua_gethook(m_L)) {
            lua_Debug frame{};
            // Level 0 is the running function, here the pattern function itself; the hook needs a
            // valid frame to ask about the place it was called from.
            lua_getstack(m_L, 0, &frame);
            frame.event = LUA_HOOKCOUNT;
            hook(m_L, &frame);
        }
    }

    // The end of the subject reads as character 0, which lets a '%f' item see a border there.
    int Current(const char* s) const { return s < m_subjectEnd ? static_cast<unsigned char>(*s) : 0; }

    // The end of the single-character class at `p`.
    const char* ClassEnd(const char* p)
    {
        if (*p++ == kEscape) {
            if (p == m_patternEnd)
                luaL_error(m_L, "malformed pattern (ends with '%%')");
            return p + 1;
        }
        if (p[-1] == '[') {
            if (p < m_patternEnd && *p == '^')
                ++p;
            // The body runs once before ']' is tested, so a bracket right after '[' or '[^' is a
            // member: in '[]x]' the set is ']' and 'x'. At the end of the pattern the loop goes
            // round once more on purpose, to raise the error.
            do {
                if (p == m_patternEnd)
                    luaL_error(m_L, "malformed pattern (missing ']')");
                if (*p++ == kEscape && p < m_patternEnd)
                    ++p;
            } while (p == m_patternEnd || *p != ']');
            return p + 1;
        }
        return p;
    }

    // Whether `c` belongs to the set [...] from `p` to its closing bracket `ec`.
    static bool InBracketClass(int c, const char* p, const char* ec)
    {
        bool found = true;
        // With '^' the two answers swap: a hit returns false, and falling through the loop returns
        // true.
        if (*(p + 1) == '^') {
            found = false;
            ++p;
        }
        // The order of the tests matters: an escape is read before a range, and a range needs a
        // character before the closing bracket. In '[a-]' the '-' is followed by `ec`, so 'a' and
        // '-' are two plain members.
        while (++p < ec) {
            if (*p == kEscape) {
                ++p;
                if (IsClassMember(c, static_cast<unsigned char>(*p)))
                    return found;
            } else if (*(p + 1) == '-' && p + 2 < ec) {
                p += 2;
                if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p))
                    return found;
            } else if (static_cast<unsigned char>(*p) == c) {
                return found;
            }
        }
        return !found;
    }

    bool SingleMatch(const char* s, const char* p, const char* ep) const
    {
        // No item matches at the end of the subject, not even '.', and this check also keeps the
        // repeating loops from running past it.
        if (s >= m_subjectEnd)
            return false;
        const int c = static_cast<unsigned char>(*s);
        switch (*p) {
        case '.': return true;
        case kEscape: return IsClassMember(c, static_cast<unsigned char>(*(p + 1)));
        case '[': return InBracketClass(c, p, ep - 1);
        default: return static_cast<unsigned char>(*p) == c;
        }
    }

    const char* MatchBalance(const char* s, const char* p)
    {
        if (p + 1 >= m_patternEnd)
            luaL_error(m_L, "missing arguments to '%%b'");
        // `p` stands on the two delimiters. For '%b()' on '(a(b)c)d' the depth goes 1, 2, 1, 0,
        // and the result is offset 7, just behind the outer bracket.
        if (s >= m_subjectEnd || *s != *p)
            return nullptr;
        const char open = *p;
        const char close = *(p + 1);
        int depth = 1;
        while (++s < m_subjectEnd) {
            Step();
            // The closing character is tested first, so that with equal delimiters the next
            // occurrence ends the match instead of nesting deeper.
            if (*s == close) {
                if (--depth == 0)
                    return s + 1;
            } else if (*s == open) {
                ++depth;
            }
        }
        return nullptr;
    }

    const char* MaxExpand(const char* s, const char* p, const char* ep)
    {
        std::ptrdiff_t count = 0;
        // The whole run is measured before the rest of the pattern is tried. For 'a*ab' on 'aaab'
        // the count is 3; the rest fails at offset 3, then matches at offset 2, which gives the
        // end 4.
        while (SingleMatch(s + count, p, ep)) {
            Step();
            ++count;
        }
        // Tries the longest run first, then one shorter at a time.
        for (; count >= 0; --count) {
            if (const char* end = Match(s + count, ep + 1))
                return end;
        }
        return nullptr;
    }

    const char* MinExpand(const char* s, const char* p, const char* ep)
    {
        for (;;) {
            // The rest of the pattern is tried before another character is taken, so the shortest
            // run wins, the empty one included.
            if (const char* end = Match(s, ep + 1))
                return end;
            if (!SingleMatch(s, p, ep))
                return nullptr;
            ++s;
        }
    }

    const char* StartCapture(const char* s, const char* p, std::ptrdiff_t what)
    {
        if (m_level >= LUA_MAXCAPTURES)
            luaL_error(m_L, "too many captures");
        // The entry is written before the rest is matched, because that rest may close it or refer
        // back to it. On failure only the level is taken back; an entry above it is overwritten by
        // the next capture.
        m_captures[m_level] = {s, what};
        ++m_level;
        const char* end = Match(s, p);
        if (!end)
            --m_level;
        return end;
    }

    const char* EndCapture(const char* s, const char* p)
    {
        // The innermost open group is the one to close. In '(a(b)c)' the first ')' finds index 1
        // open; at the second, index 1 has its length and the search goes on to index 0.
        int open = m_level - 1;
        while (open >= 0 && m_captures[open].length != kCaptureUnfinished)
            --open;
        if (open < 0)
            luaL_error(m_L, "invalid pattern capture");
        m_captures[open].length = s - m_captures[open].start;
        const char* end = Match(s, p);
        // Reopening the group lets an earlier item give up a character and reach the same ')'
        // again at another place.
        if (!end)
            m_captures[open].length = kCaptureUnfinished;
        return end;
    }

    const char* MatchCapture(const char* s, int digit)
    {
        // '%1' is index 0; '%0' gives -1 and is refused, as is a group that is still open.
        const int index = digit - '1';
        if (index < 0 || index >= m_level || m_captures[index].length == kCaptureUnfinished)
            luaL_error(m_L, "invalid capture index");
        const std::size_t length = std::size_t(m_captures[index].length);
        // A position capture has length -2, which becomes a huge unsigned number, so the length
        // test fails before memcmp can read anything.
        if (std::size_t(m_subjectEnd - s) >= length && std::memcmp(m_captures[index].start, s, length) == 0)
            return s + length;
        return nullptr;
    }

    // The end of a match of the pattern from `p` at `s`, or null.
    const char* Match(const char* s, const char* p)
    {
        // The count drops again only on a normal return. An error skips that, which does no harm
        // because the matcher is given up with the call.
        if (++m_depth > kMaxMatchDepth)
            luaL_error(m_L, "pattern too complex");
        const char* end = MatchItems(s, p);
        --m_depth;
        return end;
    }

    const char* MatchItems(const char* s, const char* p)
    {
        for (;;) {
            Step();
            if (p == m_patternEnd)
                return s;
            switch (*p) {
            case '(':
                // Both kinds of group hand the rest of the pattern to a nested Match, so the loop
                // ends here and its result is final.
                if (p + 1 < m_patternEnd && *(p + 1) == ')')
                    return StartCapture(s, p + 2, kCapturePosition);
                return StartCapture(s, p + 1, kCaptureUnfinished);
            case ')':
                return EndCapture(s, p + 1);
            case '$':
                // Only a '$' at the very end is an anchor; elsewhere it breaks out of the switch
                // and is matched as an ordinary character.
                if (p + 1 == m_patternEnd)
                    return s == m_subjectEnd ? s : nullptr;
                break;
            case kEscape:
                if (p + 1 < m_patternEnd && *(p + 1) == 'b') {
                    s = MatchBalance(s, p + 2);
                    if (!s)
                        return nullptr;
                    // Skips '%b' and its two delimiters, which MatchBalance has made sure are
                    // there.
                    p += 4;
                    continue;
                }
                if (p + 1 < m_patternEnd && *(p + 1) == 'f') {
                    p += 2;
                    if (p == m_patternEnd || *p != '[')
                        luaL_error(m_L, "missing '[' after '%%f' in pattern");
                    const char* ep = ClassEnd(p);
                    // The item consumes nothing: it needs a character outside the set before `s`
                    // and one inside at `s`. For '%f[%a]' on '12ab' that holds at offset 2. The
                    // look back is bounded by the start of the subject, not by the start position
                    // of the search.
                    const int previous = s == m_subject ? 0 : static_cast<unsigned char>(*(s - 1));
                    if (InBracketClass(previous, p, ep - 1) || !InBracketClass(Current(s), p, ep - 1))
                        return nullptr;
                    p = ep;
                    continue;
                }
                if (p + 1 < m_patternEnd && *(p + 1) >= '0' && *(p + 1) <= '9') {
                    s = MatchCapture(s, static_cast<unsigned char>(*(p + 1)));
                    if (!s)
                        return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
            }
            // A single-character class, perhaps with a quantifier.
            const char* ep = ClassEnd(p);
            const bool matched = SingleMatch(s, p, ep);
            const char quantifier = ep < m_patternEnd ? *ep : '\0';
            switch (quantifier) {
            case '?':
                // Taking the character is tried in a nested Match so that its failure can be
                // undone; leaving it out is the last choice and needs only the loop.
                if (matched) {
                    if (const char* end = Match(s + 1, ep + 1))
                        return end;
                }
                p = ep + 1;
                continue;
            case '*':
                return MaxExpand(s, p, ep);
            case '+':
                // One character is required first, and the rest is a '*' from the next one on.
                return matched ? MaxExpand(s + 1, p, ep) : nullptr;
            case '-':
                return MinExpand(s, p, ep);
            default:
                if (!matched)
                    return nullptr;
                // Plain items advance within the loop, so a long literal pattern costs no
                // recursion depth.
                ++s;
                p = ep;
                continue;
            }
        }
    }

    struct Capture
    {
        const char* start = nullptr;
        std::ptrdiff_t length = 0;
    };

    lua_State* m_L;
    const char* m_subject;
    const char* m_subjectEnd;
    const char* m_patternEnd;
    int m_level = 0;
    int m_depth = 0;
    unsigned m_steps = 0;
    Capture m_captures[LUA_MAXCAPTURES];
};

bool HasSpecials(const char* pattern, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i) {
        // strchr also finds the terminating zero of the list, so a zero byte in the pattern has to
        // be excluded separately.
        if (std::strchr(kSpecials, pattern[i]) && pattern[i] != '\0')
            return true;
    }
    return false;
}

// A start position as the scripts give it (1-based, negative from the end), as an
// offset within the subject.
std::size_t StartOffset(lua_State* L, int argument, std::size_t length)
{
    // For a length of 5, -2 becomes offset 3, -9 is raised to 0, and 9 is cut to 5, where only the
    // end of the subject is left to match.
    lua_Integer start = luaL_optinteger(L, argument, 1);
    if (start < 0)
        start += lua_Integer(length);
    else if (start > 0)
        --start;
    if (start < 0)
        start = 0;
    return std::size_t(start) > length ? length : std::size_t(start);
}

int FindOrMatch(lua_State* L, bool find)
{
    std::size_t subjectLength = 0;
    std::size_t patternLength = 0;
    const char* subject = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const std::size_t start = StartOffset(L, 3, subjectLength);
    if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern, patternLength))) {
        // A plain search, in linear time whatever the subject.
        const void* found = memmem(subject + start, subjectLength - start, pattern, patternLength);
        // An empty pattern is found at the start position whatever memmem returns for it; from
        // offset 0 the script gets 1 and 0.
        if (!found)
            found = patternLength == 0 ? subject + start : nullptr;
        if (found) {
            const auto at = static_cast<const char*>(found) - subject;
            lua_pushinteger(L, lua_Integer(at + 1));
            lua_pushinteger(L, lua_Integer(at + std::ptrdiff_t(patternLength)));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    const bool anchored = patternLength > 0 && *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    PatternMatch match(L, subject, subjectLength, pattern, patternLength);
    const char* s = subject + start;
    do {
        if (const char* end = match.MatchAt(s, p)) {
            if (!find)
                return match.PushCaptures(s, end);
            lua_pushinteger(L, lua_Integer(s - subject + 1));
            // The end offset is exclusive and counts from 0, which equals the inclusive 1-based
            // position scripts expect: offsets 2 to 4 are returned as 3 and 4.
            lua_pushinteger(L, lua_Integer(end - subject));
            return match.PushCaptures(nullptr, nullptr) + 2;
        }
    } while (s++ < match.SubjectEnd() && !anchored);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L)
{
    return FindOrMatch(L, true);
}

int MatchFirst(lua_State* L)
{
    return FindOrMatch(L, false);
}

// The iterator of gmatch: the subject, the pattern and the next offset are its
// upvalues. As in LuaJIT, a leading '^' is an ordinary character here.
int NextMatch(lua_State* L)
{
    std::size_t subjectLength = 0;
    std::size_t patternLength = 0;
    const char* subject = lua_tolstring(L, lua_upvalueindex(1), &subjectLength);
    const char* pattern = lua_tolstring(L, lua_upvalueindex(2), &patternLength);
    PatternMatch match(L, subject, subjectLength, pattern, patternLength);
    // The end of the subject is a start position too, so that empty matches are found there. After
    // one, the stored offset is length + 1 and the next call returns nothing, which ends the
    // script's loop.
    for (const char* s = subject + std::size_t(lua_tointeger(L, lua_upvalueindex(3))); s <= match.SubjectEnd(); ++s) {
        if (const char* end = match.MatchAt(s, pattern)) {
            // An empty match moves on by one all the same.
            lua_pushinteger(L, lua_Integer(end - subject + (end == s ? 1 : 0)));
            lua_replace(L, lua_upvalueindex(3));
            return match.PushCaptures(s, end);
        }
    }
    return 0;
}

int MatchAll(lua_State* L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops surplus arguments, so that the three values on the stack become the upvalues in the
    // order NextMatch reads them. The checks before have turned numbers into strings in place.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, NextMatch, 3);
    return 1;
}

// Adds the replacement text for one match: '%0' is the match, '%1'..'%9' its
// captures, '%' before any other character that character.
void AddReplacementText(PatternMatch& match, luaL_Buffer& buffer, const char* s, const char* e)
{
    lua_State* L = buffer.L;
    std::size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != kEscape) {
            luaL_addchar(&buffer, text[i]);
            continue;
        }
        // A '%' must be followed by a character, so a replacement ending in a single '%' is an
        // error.
        if (++i == length)
            luaL_error(L, "invalid use of '%%' in replacement string");
        if (text[i] < '0' || text[i] > '9') {
            luaL_addchar(&buffer, text[i]);
        } else if (text[i] == '0') {
            luaL_addlstring(&buffer, s, std::size_t(e - s));
        } else {
            // The capture is pushed and then taken off by luaL_addvalue. The buffer may keep
            // pieces of its own on the stack, so nothing else may be left there between two
            // additions.
            match.PushCapture(text[i] - '1', s, e);
            luaL_addvalue(&buffer);
        }
    }
}

void AddReplacement(PatternMatch& match, luaL_Buffer& buffer, const char* s, const char* e)
{
    lua_State* L = buffer.L;
    // A function gets all captures, a table is asked for the first one, and both leave exactly one
    // value for the checks below. Strings and numbers go through AddReplacementText.
    switch (lua_type(L, 3)) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int count = match.PushCaptures(s, e);
        lua_call(L, count, 1);
        break;
    }
    case LUA_TTABLE:
        match.PushCapture(0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        AddReplacementText(match, buffer, s, e);
        return;
    }
    if (!lua_toboolean(L, -1)) {
        // nil or false keeps the matched text.
        lua_pop(L, 1);
        lua_pushlstring(L, s, std::size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&buffer);
}

int Substitute(lua_State* L)
{
    std::size_t subjectLength = 0;
    std::size_t patternLength = 0;
    const char* s = luaL_checklstring(L, 1, &subjectLength);
    const char* pattern = luaL_checklstring(L, 2, &patternLength);
    const int replacement = lua_type(L, 3);
    // The default is never a restriction: there is at most one match per start position, and 'abc'
    // has four of them, its end included.
    const lua_Integer limit = luaL_optinteger(L, 4, lua_Integer(subjectLength) + 1);
    luaL_argcheck(L,
                  replacement == LUA_TNUMBER || replacement == LUA_TSTRING || replacement == LUA_TFUNCTION ||
                      replacement == LUA_TTABLE,
                  3, "string/function/table expected");
    const bool anchored = patternLength > 0 && *pattern == '^';
    const char* p = anchored ? pattern + 1 : pattern;
    PatternMatch match(L, s, subjectLength, pattern, patternLength);
    luaL_Buffer buffer;
    luaL_buffinit(L, &buffer);
    lua_Integer count = 0;
    while (count < limit) {
        const char* end = match.MatchAt(s, p);
        if (end) {
            ++count;
            AddReplacement(match, buffer, s, end);
        }
        // After an empty match, or none, one character is copied and the search moves on, or the
        // loop would stand still. An empty pattern with '-' turns 'abc' into '-a-b-c-' with a
        // count of 4.
        if (end && end > s)
            s = end;
        else if (s < match.SubjectEnd())
            luaL_addchar(&buffer, *s++);
        else
            break;
        if (anchored)
            break;
    }
    // Adds what the loop did not reach, because of the limit or the anchor; with a limit of 0 that
    // is the whole subject.
    luaL_addlstring(&buffer, s, std::size_t(match.SubjectEnd() - s));
    luaL_pushresult(&buffer);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

void ReplacePatternFunctions(lua_State* L)
{
    const luaL_Reg functions[] = {
        {"find", Find}, {"match", MatchFirst}, {"gmatch", MatchAll}, {"gsub", Substitute},
    };
    // Only the table entries change: a script value that already holds one of the earlier
    // functions goes on using it.
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    for (const luaL_Reg& function : functions) {
        lua_pushcfunction(L, function.func);
        lua_setfield(L, -2, function.name);
    }
    lua_pop(L, 1);
}
