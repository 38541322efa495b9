#pragma once
// The overlay settings every source starts with: the marker, the text overlay and
// whether captures carry the overlays. Kept between runs in the library's
// settings (loaded by marker_init, stored by marker_fini and on every change).

#include "libs/velcor/velcor.h"

#include <mutex>

namespace velcor {

class MarkerSettings
{
public:
    static MarkerSettings& Instance();

    void Load();
    void Save() const;

    MarkerGeo Geo() const;
    void SetGeo(const MarkerGeo& geo);
    MarkerText Text() const;
    // A copy that stays valid until the next SetText (for marker_get_txt).
    const MarkerText* TextPointer();
    void SetText(const MarkerText& text);
    bool CaptureAfter() const;
    void SetCaptureAfter(bool on);

    static MarkerGeo DefaultGeo();
    static MarkerText DefaultText();
    // The records as drawn: values outside their ranges brought into them (the
    // stored records keep what the caller gave).
    static MarkerGeo Clamped(MarkerGeo geo);
    static MarkerText Clamped(MarkerText text);

private:
    MarkerSettings();
    // Sets one setting and stores them all, as every change is kept at once.
    template <typename T>
    void Change(T& setting, const T& value);

    mutable std::mutex m_mutex;
    MarkerGeo m_geo;
    MarkerText m_text;
    MarkerText m_textCopy;
    bool m_captureAfter = false;
};

} // namespace velcor
