#include "browse/BrowseStore.h"

#include "platform/ProfileStore.h"

namespace {

BrowseSettings g_settings;
BrowseMetrics g_metrics;
const QString kSection = QStringLiteral("browse");

void DeriveCellSizes(BrowseMetrics& m)
{
    m.LargeCellWidth = m.LargeThumbSize + 2 * m.LargeMargin;
    m.LargeCellHeight = m.LargeTextHeight + 2 * m.LargeMargin + m.LargeThumbSize;
    m.SmallCellWidth = m.SmallTextWidth + m.SmallTextGap + 2 * m.SmallMargin;
    m.SmallCellHeight = m.SmallThumbSize + 2 * m.SmallMargin;
}

} // namespace

BrowseSettings& CurrentBrowseSettings()
{
    return g_settings;
}

const BrowseMetrics& CurrentBrowseMetrics()
{
    return g_metrics;
}

void ScaleBrowseMetrics(int (*scale)(int))
{
    const BrowseMetrics base;
    BrowseMetrics& m = g_metrics;
    m.LargeThumbSize = scale(base.LargeThumbSize);
    m.SmallThumbSize = scale(base.SmallThumbSize);
    m.LargeMargin = scale(base.LargeMargin);
    m.LargeTextHeight = scale(base.LargeTextHeight);
    m.SmallMargin = scale(base.SmallMargin);
    m.SmallTextWidth = scale(base.SmallTextWidth);
    m.SmallTextGap = scale(base.SmallTextGap);
    DeriveCellSizes(m);
}

void ReadBrowseSettings()
{
    const ProfileStore& profile = AppProfile();
    g_settings.SortBy = profile.GetInt(kSection, QStringLiteral("sortby"), 0);
    g_settings.SortMode = profile.GetInt(kSection, QStringLiteral("sortmode"), 0);
    g_settings.LargeMode = profile.GetInt(kSection, QStringLiteral("bLargemode"), 1);
}

void WriteBrowseSettings()
{
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kSection, QStringLiteral("sortby"), g_settings.SortBy);
    profile.WriteInt(kSection, QStringLiteral("sortmode"), g_settings.SortMode);
    profile.WriteInt(kSection, QStringLiteral("bLargemode"), g_settings.LargeMode);
}
