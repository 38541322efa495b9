#pragma once
// Profile values read once during start-up, each with its default and clamped by
// its rule, then kept for the whole run by the parts that use them.

#include <QString>

#include <cstdint>

class ProfileStore;

// The camera SDK's automatic-exposure defaults ("DllGetDefAE"); 0 when it gave none.
struct AeDefaults
{
    int maxExposureMs = 0;
    int maxGain = 0;
};

// The first group of start-up settings (section "Settings" unless noted).
struct StartupSettings
{
    QString externalProgram;             // "External"
    bool ctrlZoom = true;                // "CtrlZoom"
    bool quickSaveShowRenameDlg = false; // ("QuickSave", "ShowRenameDlg")
    int endPoint = 0;                    // "EndPoint": 0 or 1
    int dblclickFolders = 1;             // "DblclickFolders"
    int autoMeasurePane = 1;             // "AutoMeasurePane"
    int autoFoldersPane = 1;             // "AutoFoldersPane"
    int startupCameraPane = 1;           // "StartupCameraPane"
    bool centigrade = true;              // "Centigrade"
    bool rgbGain = false;                // "RGBGain" (always true in the astronomy edition)
    int autoExpoPolicy = 1;              // "AutoExpoPolicy": 0-3
    int aeMaxExpTime = 350;              // "AeMaxExpTime": 10-5000 ms
    std::uint16_t aeMaxGain = 500;       // "AeMaxGain": percent
    int aeThreshold = 5;                 // "AeThreshold": 2-15
    // The camera SDK's defaults behind the two limits above (350 ms and 500 when
    // it gave none): the options page shows them and bounds the gain by them.
    int aeDefaultExpTime = 350;
    int aeDefaultGain = 500;
};

// True when the user's nation is the one whose calibration lines carry end marks
// by default (China, geo id 45).
bool UserNationUsesEndMarks();

StartupSettings ReadStartupSettings(const ProfileStore& profile, bool astronomy,
                                    const AeDefaults& ae, bool nationUsesEndMarks);

// Recording and automatic-capture settings of the astronomy edition.
struct AstroRecordSettings
{
    int format = 4;              // ("Record", "Format") 0-6
    int ext = 0;                 // ("Record", "Ext") 0-2
    QString title;               // ("Record", "Title"), trimmed, no file-name characters
    int limitFrame = 1000;       // ("Record", "LimitFrame")
    int limitTime = 60;          // ("Record", "LimitTime"), seconds
    bool limitTimeOn = false;    // ("Record", "bLimitTime")
    bool limitFrameOn = false;   // ("Record", "bLimitFrame")
    int subfolder = 6;           // ("Record", "Subdir") 0-7
    bool autoAstroAll = false;   // ("Autoastro", "AutoastroAll")
    bool autoAstroTimesOn = true;// ("Autoastro", "bAutoastroTimes")
    int autoAstroTimes = 100;    // ("Autoastro", "AutoastroTimes") 1-99999
    int autoAstroInterval = 6;   // ("Autoastro", "AutoastroInteval") 1-86400 s
    int autoAstroSubfolder = 6;  // ("Autoastro", "Subdir") 0-7
};
AstroRecordSettings ReadAstroRecordSettings(const ProfileStore& profile);

// The counting options, in their stored order (section "CountGlobal").
struct CountGlobals
{
    std::int32_t os = 1;        // "os" 0-2
    std::int32_t withHoles = 0; // "withholes", not clamped
    std::int32_t shape = 0;     // "shape" 0-2
    std::int32_t label = 0;     // "label" 0-2
    std::int32_t labelType = 0; // "labeltype" 0-2
};
static_assert(sizeof(CountGlobals) == 20);
CountGlobals ReadCountGlobals(const ProfileStore& profile);

// View settings.
struct ViewSettings
{
    std::uint32_t gridColor = 255;      // ("Ruler", "clrGrid")
    int gridStyle = 0;                  // ("Ruler", "GridStyle") 0-3
    int gridPixel = 0;                  // ("Ruler", "GridPixel") 0-3
    int crossHair = -1;                 // ("imgMouse", "hv") -1..5
    std::uint32_t reticuleColor = 255;  // ("Ruler", "clrReticule"), astronomy edition
    bool stitchScrollMode = true;       // ("Stitch", "ScrollMode")
    int stitchBackground = 0;           // ("Stitch", "Background") 0-2
};
ViewSettings ReadViewSettings(const ProfileStore& profile, bool astronomy);

// A file-name text without blanks around it and without the nine characters that a
// file name cannot hold (< > : " / \ | ? *).
QString StripFileNameCharacters(const QString& text);

// True when the saved window layout may be used: the layout version is current,
// no reset was asked for (a pending reset is consumed) and the interface language
// is the one the layout was saved with.
bool CheckUiVersion(ProfileStore& profile, const QString& currentLanguage);

// The layout version the program's docking layout is saved with.
constexpr int kUiLayoutVersion = 21;
// ("Ui", "ResetLayout") value that asks for a reset at the next start.
constexpr std::uint32_t kResetLayoutRequest = 0x12345678;
