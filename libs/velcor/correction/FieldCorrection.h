#pragma once
// Dark-field and flat-field correction done by the library: a capture averages the
// next n frames; while switched on, the average is subtracted from every frame
// (dark field) or every frame is divided by it and scaled back to its mean (flat
// field). Data of another size than the frames is kept but not applied.
//
// Files: a dark field travels as a bitmap (24 bits, or 48 for deep frames), a flat
// field as a ".ffc" file of the library: "VCFFC" 1, width, height, sample bits,
// the B, G, R averages as 16-bit samples top row first, and an MD5 digest of all
// bytes before it.

#include "libs/velcor/core/Picture.h"

#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

namespace velcor {

using HResult = std::int32_t;

class FieldCorrection
{
public:
    enum class Kind { Dark, Flat };
    explicit FieldCorrection(Kind kind) : m_kind(kind) {}

    // Starts a capture of `frames` frames (clamped to 1..99).
    void BeginCapture(int frames);
    bool IsCapturing() const;

    struct Progress
    {
        bool counted = false;  // the frame was taken into the capture
        bool finished = false; // and it was the last one
        int done = 0;
        int total = 0;
    };
    // Frame thread: takes the frame into a running capture.
    Progress Accumulate(const Picture& frame);
    // Frame thread: corrects the frame in place when switched on and of the size.
    void Apply(Picture& frame) const;

    // The size of the frames the source delivers now (frame thread); an import of
    // another size is refused.
    void NoteFrameSize(int width, int height);

    void Enable(bool on);
    bool IsEnabled() const;
    bool HasData() const;
    // Bits 0-7: 0 no data, 1 on, 2 off; 8-15 frames taken; 16-23 frames to take.
    int StateWord() const;

    HResult Import(const QString& path);
    HResult Export(const QString& path) const;

private:
    void Finish(); // under the lock
    HResult ImportBitmap(const QByteArray& bytes);
    HResult ImportFfc(const QByteArray& bytes);
    QByteArray ExportBitmap() const;
    QByteArray ExportFfc() const;

    Kind m_kind;
    mutable std::mutex m_mutex;
    bool m_enabled = false;
    // The averaged data: B, G, R samples top row first, at the frames' own scale.
    int m_width = 0;
    int m_height = 0;
    int m_bits = 0; // 0: no data
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    std::vector<std::uint16_t> m_data;
    std::vector<std::uint32_t> m_flatGain; // 1/4096 units, flat field only
    // A running capture.
    int m_target = 0;
    int m_taken = 0;
    int m_captureWidth = 0;
    int m_captureHeight = 0;
    int m_captureBits = 0;
    std::vector<std::uint32_t> m_sum;
};

} // namespace velcor
