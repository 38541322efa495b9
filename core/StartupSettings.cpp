/*
 * Reads groups of settings from the profile into plain structures, bringing many of the values
 * into range on the way. Each reader stands alone and supplies a default for a missing number.
 * Out-of-range values are treated in different ways, by falling back to a default, by moving to
 * the nearest limit or by comparing as unsigned, and the choice decides what a bad stored value
 * turns into. The readers leave the profile unchanged; CheckUiVersion alone writes to it, to clear
 * a reset request.
 */
#include "core/StartupSettings.h"

#include "platform/ProfileStore.h"

#include <QLocale>

#include <algorithm>

namespace {

// An outside value goes to the fallback, not to the nearest limit: a stored AutoExpoPolicy of 9
// becomes 1, not 3. The fallback itself is not tested against the range.
int ClampOrDefault(int v, int low, int high, int fallback)
{
    return (v < low || v > high) ? fallback : v;
}

// Values whose rule compares them as unsigned numbers: a negative value counts as
// a very large one.
std::uint32_t AtMostUnsigned(int v, std::uint32_t high)
{
    return std::min(std::uint32_t(v), high);
}

// For limits that must not be a stored zero: 0 becomes 1, -5 becomes 0, and anything above `high`
// becomes `high`.
int NonNegativeNonZeroAtMost(int v, int high)
{
    if (v < 0)
        return 0; // tested before the lower bound: a negative value ends as 0
    if (v == 0)
        return 1;
    return std::min(v, high);
}

} // namespace

bool UserNationUsesEndMarks()
{
    // Goes by the territory of the system's locale, not by the language chosen for the program.
    return QLocale::system().territory() == QLocale::China;
}

StartupSettings ReadStartupSettings(const ProfileStore& profile, bool astronomy, const AeDefaults& ae,
                                    bool nationUsesEndMarks)
{
    const QString s = QStringLiteral("Settings");
    StartupSettings r;
    r.externalProgram = profile.GetString(s, "External");
    r.ctrlZoom = profile.GetInt(s, "CtrlZoom", 1) != 0;
    r.quickSaveShowRenameDlg = profile.GetInt("QuickSave", "ShowRenameDlg", 0) != 0;
    r.endPoint = int(AtMostUnsigned(profile.GetInt(s, "EndPoint", nationUsesEndMarks ? 1 : 0), 1));
    r.dblclickFolders = profile.GetInt(s, "DblclickFolders", 1);
    r.autoMeasurePane = profile.GetInt(s, "AutoMeasurePane", 1);
    r.autoFoldersPane = profile.GetInt(s, "AutoFoldersPane", 1);
    r.startupCameraPane = profile.GetInt(s, "StartupCameraPane", 1);
    r.centigrade = profile.GetInt(s, "Centigrade", 1) != 0;
    // For astronomy the stored value is not consulted at all.
    r.rgbGain = astronomy ? true : profile.GetInt(s, "RGBGain", 0) != 0;
    r.autoExpoPolicy = ClampOrDefault(profile.GetInt(s, "AutoExpoPolicy", 1), 0, 3, 1);

    // A default of 0 means that the caller has none. With nothing stored, GetInt then returns 0,
    // which lies below 10, and the result is 350.
    const int exposureFallback = ae.maxExposureMs != 0 ? ae.maxExposureMs : 350;
    r.aeMaxExpTime = ClampOrDefault(profile.GetInt(s, "AeMaxExpTime", ae.maxExposureMs), 10, 5000,
                                    exposureFallback);

    const int gainFallback = ae.maxGain != 0 ? ae.maxGain : 500;
    const int gain = profile.GetInt(s, "AeMaxGain", ae.maxGain);
    // The upper limit moves with the default: with a fallback of 500 the range is 100 to 5000, and
    // a stored 6000 gives 500 rather than 5000.
    r.aeMaxGain = std::uint16_t((gain < 100 || gain > 10 * gainFallback) ? gainFallback : gain);

    r.aeThreshold = ClampOrDefault(profile.GetInt(s, "AeThreshold", 5), 2, 15, 5);
    // These keep the defaults in force whatever the profile holds, apart from the values read
    // above.
    r.aeDefaultExpTime = exposureFallback;
    r.aeDefaultGain = gainFallback;
    return r;
}

QString StripFileNameCharacters(const QString& text)
{
    QString out = text.trimmed();
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    // Characters are dropped, not replaced, and inner spaces stay: "M 31: red/blue" becomes "M 31
    // redblue".
    out.removeIf([](QChar c) { return forbidden.contains(c); });
    return out;
}

AstroRecordSettings ReadAstroRecordSettings(const ProfileStore& profile)
{
    const QString rec = QStringLiteral("Record");
    const QString auto_ = QStringLiteral("Autoastro");
    AstroRecordSettings r;
    r.format = std::clamp(profile.GetInt(rec, "Format", 4), 0, 6);
    r.ext = std::clamp(profile.GetInt(rec, "Ext", 0), 0, 2);
    r.title = StripFileNameCharacters(profile.GetString(rec, "Title"));
    r.limitFrame = NonNegativeNonZeroAtMost(profile.GetInt(rec, "LimitFrame", 1000), 1000000);
    r.limitTime = NonNegativeNonZeroAtMost(profile.GetInt(rec, "LimitTime", 60), 36000);
    r.limitTimeOn = profile.GetInt(rec, "bLimitTime", 0) != 0;
    r.limitFrameOn = profile.GetInt(rec, "bLimitFrame", 0) != 0;
    // Compared as unsigned, a stored -1 ends at the top, 7, where std::clamp would give 0.
    r.subfolder = int(AtMostUnsigned(profile.GetInt(rec, "Subdir", 6), 7));
    r.autoAstroAll = profile.GetInt(auto_, "AutoastroAll", 0) != 0;
    r.autoAstroTimesOn = profile.GetInt(auto_, "bAutoastroTimes", 1) != 0;
    const int times = profile.GetInt(auto_, "AutoastroTimes", 100);
    // Zero is raised to 1 first. A negative count becomes 99999, unlike the frame and time limits
    // above, where it becomes 0.
    r.autoAstroTimes = times == 0 ? 1 : int(AtMostUnsigned(times, 99999));
    // The key must keep this spelling, or values already stored under it would no longer be found.
    const int interval = profile.GetInt(auto_, "AutoastroInteval", 6);
    r.autoAstroInterval = interval == 0 ? 1 : int(AtMostUnsigned(interval, 86400));
    r.autoAstroSubfolder = int(AtMostUnsigned(profile.GetInt(auto_, "Subdir", 6), 7));
    return r;
}

CountGlobals ReadCountGlobals(const ProfileStore& profile)
{
    const QString s = QStringLiteral("CountGlobal");
    CountGlobals r;
    r.os = std::clamp(profile.GetInt(s, "os", 1), 0, 2);
    // Taken as stored, without a range, unlike its neighbours.
    r.withHoles = profile.GetInt(s, "withholes", 0);
    r.shape = std::clamp(profile.GetInt(s, "shape", 0), 0, 2);
    r.label = std::clamp(profile.GetInt(s, "label", 0), 0, 2);
    r.labelType = std::clamp(profile.GetInt(s, "labeltype", 0), 0, 2);
    return r;
}

ViewSettings ReadViewSettings(const ProfileStore& profile, bool astronomy)
{
    const QString ruler = QStringLiteral("Ruler");
    ViewSettings r;
    // The profile holds signed integers; the cast keeps all 32 bits, so a colour stored as a
    // negative number comes back intact.
    r.gridColor = std::uint32_t(profile.GetInt(ruler, "clrGrid", 255));
    r.gridStyle = std::clamp(profile.GetInt(ruler, "GridStyle", 0), 0, 3);
    r.gridPixel = std::clamp(profile.GetInt(ruler, "GridPixel", 0), 0, 3);
    r.crossHair = std::clamp(profile.GetInt("imgMouse", "hv", -1), -1, 5);
    // Otherwise the field keeps the initial value that ViewSettings gives it.
    if (astronomy)
        r.reticuleColor = std::uint32_t(profile.GetInt(ruler, "clrReticule", 255));
    r.stitchScrollMode = profile.GetInt("Stitch", "ScrollMode", 1) != 0;
    r.stitchBackground = std::clamp(profile.GetInt("Stitch", "Background", 0), 0, 2);
    return r;
}

// True only when the version and language match and no reset is pending. The tests run in order,
// so a version mismatch returns before the reset request is looked at, and that request stays in
// the profile.
bool CheckUiVersion(ProfileStore& profile, const QString& currentLanguage)
{
    const QString ui = QStringLiteral("Ui");
    if (profile.GetInt(ui, "UiVersion", 0) != kUiLayoutVersion)
        return false;
    if (std::uint32_t(profile.GetInt(ui, "ResetLayout", 0)) == kResetLayoutRequest) {
        // Clearing the request makes it work once; left in place, it would make each later check
        // fail as well.
        profile.WriteInt(ui, "ResetLayout", 0);
        return false;
    }
    // The current language is also the default, so a profile without a stored language counts as a
    // match.
    return profile.GetString(ui, "UiLangName", currentLanguage) == currentLanguage;
}
