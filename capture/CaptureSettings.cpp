/*
 * Reads recording and sequence settings from the profile, with a default for each missing value,
 * and trims combo texts.
 */
#include "capture/CaptureSettings.h"

#include "platform/ProfileStore.h"

#include <algorithm>


bool RecordAsksForName(const ProfileStore& profile)
{
    return profile.GetInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), 0) != 0;
}

bool QuickRecordOn(const ProfileStore& profile)
{
    return profile.GetInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 0) != 0;
}

SequenceSettings ReadSequenceSettings(const ProfileStore& profile)
{
    SequenceSettings s;
    // Taken as unsigned: a negative value counts as large.
    s.seqMode = std::uint8_t(std::min<std::uint32_t>(std::uint32_t(profile.GetInt("Auto", "seqmode", 0)), 2));
    s.seqStart = profile.GetInt("Sequence", "SeqStart", 1);
    s.seqEnable = profile.GetInt("Sequence", "SeqEnable", 0) != 0;
    return s;
}

// The test is for a position above 0, so a text without a blank (-1) and one that starts with a
// blank (0) both stay whole.
void TruncateAtFirstBlank(QString& text)
{
    const qsizetype blank = text.indexOf(u' ');
    if (blank > 0)
        text.truncate(blank);
}
