#pragma once
// The values of the image-processing key ("zentil" below the user store) that the
// Image and Process commands read. A value counts only when it is stored as a DWORD;
// a key that is not open gives every default.

#include "platform/WinTypes.h"

#include <QString>

// The image-processing library's key below the user store of the maker and product:
// HKEY_CURRENT_USER\SOFTWARE\<maker>\<product>\zentil. Open once start-up has made
// it.
struct UserStoreKey
{
    QString path; // below the user store; empty while not open
    bool IsOpen() const { return !path.isEmpty(); }
};
extern UserStoreKey g_zentilKey;

// The DWORD `name` of the subkey, or the default.
DWORD ReadProcessingDword(const QString& subkey, const QString& name, DWORD defaultValue);
// Stores the DWORD, making the subkey when needed; false while the key is not open
// or the store refuses it.
bool WriteProcessingDword(const QString& subkey, const QString& name, DWORD value);

// The clipping fractions of Auto Contrast ("low_contrast", "high_contrast") or Auto
// Level ("low_level", "high_level"): value / 10000 and 1 - value / 10000, the
// values taken unsigned (default 50 each).
struct ClipFractions
{
    double lower = 0.005;
    double upper = 0.995;
};
ClipFractions AutoContrastFractions();
ClipFractions AutoLevelFractions();

// ("Rotate", "Quality") and ("ImageScale", "Method"): held to 0 or 1.
int RotateQuality();
int ImageScaleMethod();
// ("Profile", "Stat"), default 1.
DWORD ProfileStatistics();
// ("Share_Data", "CurrentPage"), default 0.
DWORD FilterSheetPage();
