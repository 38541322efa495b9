#pragma once
// Capture and recording settings read once at start-up and kept for the run.

#include "core/SequenceSettings.h"

#include <QString>

#include <atomic>
#include <cstdint>

class ProfileStore;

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
