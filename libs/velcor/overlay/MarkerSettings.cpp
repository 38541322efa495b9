/*
 * Keeps one process-wide set of overlay settings behind a mutex and carries it to and from the
 * library's store as two binary records and an integer. Load starts from the defaults and lays
 * over them whatever the store holds; each setter goes through Change, which writes all three
 * values back. Getters return copies, so a caller never reads a record while another thread
 * changes it. Clamping is separate from storing, and the renderer applies it when drawing.
 */
#include "libs/velcor/overlay/MarkerSettings.h"

#include "libs/velcor/core/LibrarySettings.h"

#include <algorithm>
#include <cstring>

namespace velcor {

namespace {

// The records are ten and twelve 32-bit fields: stored little-endian, field by field.
template <class Record>
QByteArray Pack(const Record& r)
{
    static_assert(sizeof(Record) % 4 == 0);
    QByteArray bytes;
    const auto* fields = reinterpret_cast<const std::int32_t*>(&r);
    for (std::size_t i = 0; i < sizeof(Record) / 4; ++i) {
        const std::uint32_t v = std::uint32_t(fields[i]);
        // Shifting gives the same bytes on any machine: 0x00FFFF is stored as FF FF 00 00.
        const char le[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        bytes.append(le, 4);
    }
    return bytes;
}

// A record of any other length is refused before a field is touched, so the caller's r keeps the
// values it came with; Load relies on this to keep its defaults.
template <class Record>
bool Unpack(const QByteArray& bytes, Record& r)
{
    if (bytes.size() != qsizetype(sizeof(Record)))
        return false;
    auto* fields = reinterpret_cast<std::int32_t*>(&r);
    for (std::size_t i = 0; i < sizeof(Record) / 4; ++i) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + i * 4;
        fields[i] = std::int32_t(std::uint32_t(b[0]) | (std::uint32_t(b[1]) << 8) | (std::uint32_t(b[2]) << 16) |
                                 (std::uint32_t(b[3]) << 24));
    }
    return true;
}

} // namespace

MarkerSettings& MarkerSettings::Instance()
{
    static MarkerSettings settings;
    return settings;
}

MarkerSettings::MarkerSettings() : m_geo(DefaultGeo()), m_text(DefaultText()), m_textCopy(m_text) {}

MarkerGeo MarkerSettings::DefaultGeo()
{
    return MarkerGeo{0, 0x0000FF, 0, 20, 20, 10, 10, 0, 0, 0};
}

MarkerText MarkerSettings::DefaultText()
{
    return MarkerText{1, 3, 0, 0, 3, 0, 0, 0x00FFFF, 0, 0x00FF00, 0, 0xFF0000};
}

MarkerGeo MarkerSettings::Clamped(MarkerGeo g)
{
    g.type = std::clamp(g.type, 0, 5);
    // The drawing code reads the sizes as percentages of the image, so 1 is the smallest that
    // still shows.
    for (std::int32_t* size : {&g.size1, &g.size2, &g.size3, &g.size4})
        *size = std::clamp(*size, 1, 100);
    g.offsetX = std::clamp(g.offsetX, -50, 50);
    g.offsetY = std::clamp(g.offsetY, -50, 50);
    // The remainder keeps the sign of a negative angle, so a full turn is added and reduced again:
    // -90000 becomes 270000, and 360000 becomes 0.
    g.rotation = ((g.rotation % 360000) + 360000) % 360000;
    return g;
}

MarkerText MarkerSettings::Clamped(MarkerText t)
{
    t.position = std::clamp(t.position, 1, 4);
    // The text drawing indexes its table of seven heights with fontSize and scaleSize, so 0 to 6
    // must hold here.
    t.fontSize = std::clamp(t.fontSize, 0, 6);
    t.fontWeight = std::clamp(t.fontWeight, 0, 2);
    t.background = std::clamp(t.background, 0, 2);
    t.scaleSize = std::clamp(t.scaleSize, 0, 6);
    t.dateFormat = std::clamp(t.dateFormat, 0, 3);
    return t;
}

void MarkerSettings::Load()
{
    const auto& store = LibrarySettings::Instance();
    MarkerGeo geo = DefaultGeo();
    MarkerText text = DefaultText();
    if (const auto bytes = store.Binary(QStringLiteral("MarkerGeo")))
        Unpack(*bytes, geo);
    if (const auto bytes = store.Binary(QStringLiteral("MarkerText")))
        Unpack(*bytes, text);
    // The store is read into locals first, so the lock covers only the assignments of the two
    // records and the flag's lookup.
    std::lock_guard lock(m_mutex);
    m_geo = geo;
    m_text = text;
    m_textCopy = m_text;
    m_captureAfter = store.Int(QStringLiteral("CaptureAfter"), 0) != 0;
}

void MarkerSettings::Save() const
{
    MarkerGeo geo;
    MarkerText text;
    bool after;
    {
        // The values are copied together under the lock and written after its release, so no
        // getter waits for the store.
        std::lock_guard lock(m_mutex);
        geo = m_geo;
        text = m_text;
        after = m_captureAfter;
    }
    auto& store = LibrarySettings::Instance();
    store.SetBinary(QStringLiteral("MarkerGeo"), Pack(geo));
    store.SetBinary(QStringLiteral("MarkerText"), Pack(text));
    store.SetInt(QStringLiteral("CaptureAfter"), after ? 1 : 0);
}

// Saving takes the lock itself, so the value is set under it and saved after.
template <typename T>
void MarkerSettings::Change(T& setting, const T& value)
{
    {
        std::lock_guard lock(m_mutex);
        setting = value;
    }
    Save();
}

MarkerGeo MarkerSettings::Geo() const
{
    std::lock_guard lock(m_mutex);
    return m_geo;
}

void MarkerSettings::SetGeo(const MarkerGeo& geo) { Change(m_geo, geo); }

MarkerText MarkerSettings::Text() const
{
    std::lock_guard lock(m_mutex);
    return m_text;
}

const MarkerText* MarkerSettings::TextPointer()
{
    std::lock_guard lock(m_mutex);
    // The caller gets the same address each time; its contents are refreshed here and by Load,
    // while SetText changes only m_text.
    m_textCopy = m_text;
    return &m_textCopy;
}

void MarkerSettings::SetText(const MarkerText& text) { Change(m_text, text); }

bool MarkerSettings::CaptureAfter() const
{
    std::lock_guard lock(m_mutex);
    return m_captureAfter;
}

void MarkerSettings::SetCaptureAfter(bool on) { Change(m_captureAfter, on); }

} // namespace velcor
