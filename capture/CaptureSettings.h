#pragma once
// Capture and recording settings read once at start-up and kept for the run.

#include <QString>

#include <cstdint>

class ProfileStore;

struct SequenceSettings
{
    std::uint8_t seqMode = 0; // ("Auto", "seqmode"): 0-2
    int seqStart = 1;         // ("Sequence", "SeqStart")
    bool seqEnable = false;   // ("Sequence", "SeqEnable")
};
extern SequenceSettings g_sequenceSettings;
SequenceSettings ReadSequenceSettings(const ProfileStore& profile);

// ("Record", "ShowRenameDlg"): ask for a name after a recording.
extern bool g_recordShowRenameDlg;
// ("Record", "QuickRecord"), ordinary edition.
extern bool g_quickRecord;

// Cuts the text before its first blank, unless the blank is its first character
// (a combo text such as "fit (FITS)" becomes "fit").
void TruncateAtFirstBlank(QString& text);
