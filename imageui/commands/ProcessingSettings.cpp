/*
 * Reads and writes DWORD settings below one user-store key and turns some of them into values
 * ready for use, as fractions or as 0 or 1. The readers all go through ReadProcessingDword and so
 * depend on g_zentilKey: until its path is set they return their defaults, and writes fail. No
 * value is kept here, so each call asks the store again.
 */
#include "imageui/commands/ProcessingSettings.h"

#include "platform/ProfileStore.h"

#include <algorithm>

UserStoreKey g_zentilKey;

DWORD ReadProcessingDword(const QString& subkey, const QString& name, DWORD defaultValue)
{
    if (!g_zentilKey.IsOpen())
        return defaultValue;
    const auto value = AppUserStore().Value(g_zentilKey.path + QLatin1Char('\\') + subkey, name);
    if (!value || value->type != RegValue::Type::Dword)
        return defaultValue;
    return value->dword;
}

bool WriteProcessingDword(const QString& subkey, const QString& name, DWORD value)
{
    if (!g_zentilKey.IsOpen())
        return false;
    return AppUserStore().SetValue(g_zentilKey.path + QLatin1Char('\\') + subkey, name, RegValue::FromDword(value));
}

namespace {

ClipFractions Fractions(const QString& low, const QString& high)
{
    const QString adjust = QStringLiteral("Adjust");
    // Unsigned on purpose: a stored -1 is a huge fraction, which the tone routines
    // take without harm.
    const DWORD l = ReadProcessingDword(adjust, low, 50);
    const DWORD h = ReadProcessingDword(adjust, high, 50);
    // The defaults give 50 / 10000 = 0.005 and 1 - 0.005 = 0.995. Neither end is clamped.
    return {double(l) / 10000.0, 1.0 - double(h) / 10000.0};
}

int HeldToZeroOrOne(DWORD stored)
{
    // The cast to signed comes before the clamp, so a stored 0xFFFFFFFF counts as -1 and gives 0,
    // while a stored 7 gives 1.
    return std::clamp(int(static_cast<std::int32_t>(stored)), 0, 1);
}

} // namespace

ClipFractions AutoContrastFractions()
{
    return Fractions(QStringLiteral("low_contrast"), QStringLiteral("high_contrast"));
}

ClipFractions AutoLevelFractions() { return Fractions(QStringLiteral("low_level"), QStringLiteral("high_level")); }

int RotateQuality() { return HeldToZeroOrOne(ReadProcessingDword(QStringLiteral("Rotate"), QStringLiteral("Quality"), 0)); }

int ImageScaleMethod()
{
    return HeldToZeroOrOne(ReadProcessingDword(QStringLiteral("ImageScale"), QStringLiteral("Method"), 1));
}

DWORD ProfileStatistics() { return ReadProcessingDword(QStringLiteral("Profile"), QStringLiteral("Stat"), 1); }

DWORD FilterSheetPage() { return ReadProcessingDword(QStringLiteral("Share_Data"), QStringLiteral("CurrentPage"), 0); }
