/*
 * Works out the pixel sizes of the browse cells for a given scale and moves the sorting and icon
 * mode between the profile and BrowseSettings.
 */
#include "browse/BrowseStore.h"

#include "platform/ProfileStore.h"

namespace {

const QString kSection = QStringLiteral("browse");

void DeriveCellSizes(BrowseMetrics& m)
{
    // With the base sizes this gives 96 + 2 * 8 = 112 wide and 24 + 2 * 8 + 96 = 136 high.
    m.LargeCellWidth = m.LargeThumbSize + 2 * m.LargeMargin;
    m.LargeCellHeight = m.LargeTextHeight + 2 * m.LargeMargin + m.LargeThumbSize;
    m.SmallCellWidth = m.SmallTextWidth + m.SmallTextGap + 2 * m.SmallMargin;
    m.SmallCellHeight = m.SmallThumbSize + 2 * m.SmallMargin;
}

} // namespace

BrowseMetrics ScaledBrowseMetrics(int (*scale)(int))
{
    const BrowseMetrics base;
    BrowseMetrics m;
    // Each part is scaled and rounded on its own, so the cells are summed from the scaled parts;
    // scaling the sums could differ by some pixels.
    m.LargeThumbSize = scale(base.LargeThumbSize);
    m.SmallThumbSize = scale(base.SmallThumbSize);
    m.LargeMargin = scale(base.LargeMargin);
    m.LargeTextHeight = scale(base.LargeTextHeight);
    m.SmallMargin = scale(base.SmallMargin);
    m.SmallTextWidth = scale(base.SmallTextWidth);
    m.SmallTextGap = scale(base.SmallTextGap);
    DeriveCellSizes(m);
    return m;
}

BrowseSettings ReadBrowseSettings()
{
    const ProfileStore& profile = AppProfile();
    BrowseSettings settings;
    // The last arguments repeat the member defaults of BrowseSettings; change them together.
    settings.SortBy = profile.GetInt(kSection, QStringLiteral("sortby"), 0);
    settings.SortMode = profile.GetInt(kSection, QStringLiteral("sortmode"), 0);
    settings.LargeMode = profile.GetInt(kSection, QStringLiteral("bLargemode"), 1);
    return settings;
}

void WriteBrowseSettings(const BrowseSettings& settings)
{
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kSection, QStringLiteral("sortby"), settings.SortBy);
    profile.WriteInt(kSection, QStringLiteral("sortmode"), settings.SortMode);
    profile.WriteInt(kSection, QStringLiteral("bLargemode"), settings.LargeMode);
}
