#pragma once
// Capture and recording settings read once at start-up and kept for the run.

#include <QString>

#include <atomic>
#include <cstdint>

class ProfileStore;

// The output page sets these on the window's thread while the camera's event
// thread reads them for each triggered frame (and takes the next number), so each
// value is atomic on its own; a copy reads them one by one.
struct SequenceSettings
{
    std::atomic<std::uint8_t> seqMode{0}; // ("Auto", "seqmode"): 0-2
    std::atomic<int> seqStart{1};         // ("Sequence", "SeqStart")
    std::atomic<bool> seqEnable{false};   // ("Sequence", "SeqEnable")

    SequenceSettings() = default;
    SequenceSettings(const SequenceSettings& other) { *this = other; }
    SequenceSettings& operator=(const SequenceSettings& other)
    {
        seqMode = other.seqMode.load();
        seqStart = other.seqStart.load();
        seqEnable = other.seqEnable.load();
        return *this;
    }
};
extern SequenceSettings g_sequenceSettings;
SequenceSettings ReadSequenceSettings(const ProfileStore& profile);

// ("Record", "ShowRenameDlg"): ask for a name after a recording. The settings
// store is the one place that holds it: the recording pages, the rename dialog
// and the capture library's own question write it there.
bool RecordAsksForName(const ProfileStore& profile);
// ("Record", "QuickRecord"), ordinary edition.
bool QuickRecordOn(const ProfileStore& profile);

// Cuts the text before its first blank, unless the blank is its first character
// (a combo text such as "fit (FITS)" becomes "fit").
void TruncateAtFirstBlank(QString& text);
