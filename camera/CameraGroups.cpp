/*
 * Chooses and orders the camera pane's task groups from the device type, the capability flags and
 * the user's choices. LayOutCameraGroups adds the capture group, then passes a LayoutBuilder to
 * the layout function for the type; the order of the Add calls there is the order of the groups.
 * Add leaves out a group whose window was not made or that the user hides, and returns a
 * task-group index, which Watch or a direct assignment keeps in the result. The two tables are
 * indexed by group id and by capability flag, so their row order matters. Nothing is kept between
 * calls.
 */
#include "camera/CameraGroups.h"

namespace {

// Add uses the group id as the index, so row n must hold id n. A new group goes at the end with
// the next id, and kCameraGroupCount grows with it.
const std::array<CameraGroupInfo, kCameraGroupCount> kGroups{{
    {0, "", "ids_capres", 453},
    {1, "", "ids_expandgain", 439},
    {2, "bitdepth", "ids_bitdepth", 494},
    {3, "whitebalance", "ids_whitebalance", 438},
    {4, "coloradjust", "ids_coloradjust", 435},
    {5, "power", "ids_power", 450},
    {6, "framerate", "ids_framerate", 451},
    {7, "color", "ids_colorgray", 403},
    {8, "flip", "ids_flip", 211},
    {9, "rotate", "ids_rotate", 102},
    {10, "sampling", "ids_sampling", 432},
    {11, "roi", "ids_roi", 108},
    {12, "bin", "ids_digbin", 103},
    {13, "histogram", "ids_histogram", 436},
    {14, "dfc", "ids_dfc", 497},
    {15, "bl", "ids_bl", 113},
    {16, "livestack", "ids_livestack", 354},
    {17, "cool", "ids_cool", 199},
    {18, "misc", "ids_misc", 478},
    {19, "preset", "ids_preset", 472},
    {20, "bps", "ids_bpsmb", 245},
    {21, "format", "ids_propfmt", 498},
    {22, "cg", "ids_cvtgain", 114},
    {23, "blackbalance", "ids_blackbalance", 120},
    {24, "pixelformat", "ids_pxf", 494},
    {25, "ffc", "ids_ffc", 121},
    {26, "usm", "ids_sharpen", 281},
    {27, "focus", "ids_af", 551},
    {28, "nr", "ids_den", 562},
    {29, "heat", "ids_heat", 233},
    {30, "codec", "ids_codec", 402},
    {31, "lightsource", "ids_lightsource", 410},
    {32, "dynamicdefect", "ids_dynamicdefect", 567},
    {33, "", "ids_hdr", 568},
}};

struct CapabilityInfo
{
    const char* key;
    bool before;
};
// Rows follow the order of CameraCapability, which indexes them: CapSupportCG is 4, so the fifth
// row must be "SupportCG". The size is fixed at CapCount, so a row left out would still compile
// and leave a null key at the end.
constexpr CapabilityInfo kCapabilities[CapCount] = {
    {"ColorMode", true},           {"IsCool", true},       {"IsSampling", true},
    {"IsHeat", true},              {"SupportCG", false},   {"SupportBps", false},
    {"SupportLightSource", false}, {"SupportAF", false},   {"SupportAFDM", false},
    {"SupportMotor", false},       {"Precise", false},     {"SupportNR", false},
    {"SupportHDR", false},         {"SupportCodec", false}, {"IsBlackLevel", true},
};

// Adds groups to a layout, keeping the indexes the pane needs.
class LayoutBuilder
{
public:
    // Keeps a reference to the input, not a copy, so the input must outlive the builder.
    explicit LayoutBuilder(const CameraLayoutInput& input) : m_in(input) {}

    bool Has(CameraCapability flag) const { return m_in.flags[flag]; }
    bool Colour() const { return m_in.flags[CapColorMode]; }

    // Adds the group when its window exists and, unless `always`, the user shows
    // it. The task-group index, or -1.
    int Add(int id, CameraDialog dialog, bool always = false, const char* caption = nullptr)
    {
        // A missing window rules the group out even with `always`, which skips the user's choice
        // and nothing else.
        if (dialog == CameraDialog::None || !m_in.exists(dialog))
            return -1;
        if (!always && !m_in.shown(id))
            return -1;
        // A caption passed in replaces the table's: the motor shares id 27 with autofocus but
        // shows "ids_focus" instead of "ids_af".
        m_out.groups.push_back({id, dialog, QString::fromLatin1(caption ? caption : kGroups[size_t(id)].captionKey)});
        return int(m_out.groups.size()); // the camera list is task group 0
    }
    // Takes Add's result as it comes. The -1 of a group left out changes nothing, so the entry
    // keeps its -1 or an index set earlier.
    void Watch(WatchedGroup which, int index)
    {
        if (index >= 0)
            m_out.watched[which] = index;
    }

    // The focus group: the motor, else autofocus.
    void KindOneFocus()
    {
        // The flag decides, not the result of Add: with both flags set and the motor's window
        // missing, no focus group is added at all.
        if (Has(CapSupportMotor))
            Add(27, CameraDialog::Motor, false, "ids_focus");
        else if (Has(CapSupportAF))
            m_out.afIndex = Add(27, CameraDialog::Af);
    }
    // The focus group of the network and bridge layouts: with zoom, else autofocus.
    void BridgeFocus()
    {
        // At most one of the two indexes is set. A hidden group stores -1, the same as a layout
        // without it.
        if (Has(CapSupportAFDM))
            m_out.afdmIndex = Add(27, CameraDialog::Afdm);
        else if (Has(CapSupportAF))
            m_out.afIndex = Add(27, CameraDialog::Af);
    }
    // Format type 1 gives the bit depth, 2 the pixel format, and other values neither.
    void FormatGroup()
    {
        if (m_in.formatType == 1)
            Add(2, CameraDialog::BitDepth);
        else if (m_in.formatType == 2)
            Add(24, CameraDialog::PixelFormat);
    }
    void LightSource()
    {
        if (Has(CapSupportLightSource))
            m_out.lightSourceIndex = Add(31, CameraDialog::LightSource);
    }

    const CameraLayoutInput& m_in;
    CameraLayout m_out;
};

// The layout of types 0, 8 and 13, and the one that reads most of the capability flags.
void KindOneLayout(LayoutBuilder& b, CameraDeviceType type)
{
    const bool astro = b.m_in.astronomy;
    // Types 8 and 13 have their exposure controls in the capture group, whose index is already
    // under WatchExposure. An exposure group added here would replace that index.
    if (type == 0)
        b.Watch(WatchExposure, b.Add(1, CameraDialog::Exposure, true));
    b.KindOneFocus();
    // The format group stands before white balance for astronomy and after the colour adjustment
    // otherwise. The two tests exclude each other, so it is added once at most.
    if (astro)
        b.FormatGroup();
    // Both windows share id 3, so hiding that id hides either. The RGB-gain one wins when its
    // window exists.
    if (b.Colour())
        b.Watch(WatchWhiteBalance, b.Add(3, b.m_in.exists(CameraDialog::WBRgbgain) ? CameraDialog::WBRgbgain
                                                                                  : CameraDialog::WBTemptint));
    // Id 23 covers both black balance groups. The one not chosen keeps its watched index at -1.
    if (b.Colour())
        b.Watch(WatchAbbRgb, b.Add(23, CameraDialog::AbbRgb));
    else
        b.Watch(WatchAbbMono, b.Add(23, CameraDialog::AbbMono));
    b.Add(4, CameraDialog::HSB);
    if (!astro)
        b.FormatGroup();
    b.Add(5, CameraDialog::Ls);
    b.Add(6, b.Has(CapPrecise) ? CameraDialog::Precise : CameraDialog::Speed);
    if (b.Colour())
        b.Add(7, CameraDialog::Mode);
    b.Add(8, CameraDialog::Flip);
    b.Add(9, CameraDialog::Rotate);
    if (b.Has(CapIsSampling))
        b.Add(10, CameraDialog::Sample);
    b.Watch(WatchRoi, b.Add(11, CameraDialog::Roi));
    b.Add(12, CameraDialog::Binning);
    b.Watch(WatchHistogram, b.Add(13, CameraDialog::Histogram));
    b.Add(14, CameraDialog::Dfc);
    b.Add(25, CameraDialog::Ffc);
    if (b.Has(CapIsBlackLevel))
        b.Add(15, CameraDialog::BlackLevel);
    if (astro)
        b.Add(16, CameraDialog::LiveStack);
    if (b.Has(CapSupportCG))
        b.Add(22, CameraDialog::CG);
    if (b.Has(CapSupportHDR))
        b.Add(33, CameraDialog::Hdr);
    // Add's -1 may go straight into coolIndex, since it is also the value for a layout without
    // cooling.
    if (b.Has(CapIsCool))
        b.m_out.coolIndex = b.Add(17, CameraDialog::Cool);
    if (b.Has(CapIsHeat))
        b.Add(29, CameraDialog::Heat);
    b.Add(26, CameraDialog::Usm);
    if (b.Has(CapSupportNR))
        b.Add(28, CameraDialog::Nr);
    b.Add(32, CameraDialog::DynamicDefect);
    b.LightSource();
    b.Add(18, astro ? CameraDialog::MiscAstro : CameraDialog::MiscMicro);
    b.Add(19, CameraDialog::Preset);
}

// The layout of types 1, 4 and 9. It reads no capability flags: the type, the windows made and the
// user's choices settle it.
void VideoClassLayout(LayoutBuilder& b, CameraDeviceType type)
{
    b.Watch(WatchExposure, b.Add(1, CameraDialog::ExposureUvc, true));
    // Without the group, type 9 leaves WatchWhiteBalance at -1.
    if (type != 9)
        b.Watch(WatchWhiteBalance, b.Add(3, CameraDialog::WBUvc));
    b.Add(4, CameraDialog::HSBUvc);
    b.Add(5, CameraDialog::LsUvc);
    b.Add(7, CameraDialog::Mode);
    b.Add(8, CameraDialog::Flip);
    b.Add(14, CameraDialog::Dfc);
    b.Add(18, CameraDialog::MiscUvcNet);
    if (type != 4)
        b.Add(21, CameraDialog::Format);
}

void FbsLayout(LayoutBuilder& b)
{
    b.Watch(WatchExposure, b.Add(1, CameraDialog::ExposureFbsHisSam, true));
    b.Watch(WatchWhiteBalance, b.Add(3, CameraDialog::WBFbsNxp));
    b.Add(4, CameraDialog::HSBFbs);
    b.Add(5, CameraDialog::LsUvc);
    b.Add(7, CameraDialog::ModeFbs);
    b.Add(8, CameraDialog::Flip);
    b.Add(14, CameraDialog::Dfc);
    b.Add(18, CameraDialog::MiscFbs);
    // The LsUvc group sends its exposure refreshes here, so this must name the exposure group
    // added at the top of this layout.
    b.m_out.lsUvcExposure = CameraDialog::ExposureFbsHisSam;
}

void BridgeLayout(LayoutBuilder& b, CameraDeviceType type)
{
    const bool samOrHis = type == 12 || type == 14;
    b.Watch(WatchExposure, b.Add(1, CameraDialog::ExposureFbsHisSam, true));
    b.BridgeFocus();
    // Type 10 ends up with WBFbsNxp, the group that type 5 uses too.
    const CameraDialog wb = type == 12 ? CameraDialog::WBSam : type == 14 ? CameraDialog::WBHis : CameraDialog::WBFbsNxp;
    b.Watch(WatchWhiteBalance, b.Add(3, wb));
    // The bridges' colour values belong to the video-class group (his values or the interfaces).
    b.Add(4, CameraDialog::HSBUvc);
    b.Add(5, CameraDialog::LsUvc);
    b.Add(7, CameraDialog::Mode);
    // Type and flag must both agree: type 10 gets no codec group even when the flag is set.
    if (samOrHis && b.Has(CapSupportCodec))
        b.Add(30, CameraDialog::Codec);
    b.Add(8, CameraDialog::Flip);
    // For types 10 and 14 the region and histogram indexes stay at -1.
    if (type == 12) {
        b.Watch(WatchRoi, b.Add(11, CameraDialog::Roi));
        b.Watch(WatchHistogram, b.Add(13, CameraDialog::Histogram));
    }
    b.Add(14, CameraDialog::Dfc);
    if (samOrHis)
        b.Add(25, CameraDialog::Ffc);
    if (type == 14 && b.Has(CapSupportBps))
        b.Add(20, CameraDialog::Bps);
    if (samOrHis)
        b.LightSource();
    b.Add(18, CameraDialog::MiscUvcNet);
    b.m_out.lsUvcExposure = CameraDialog::ExposureFbsHisSam;
}

void NetworkLayout(LayoutBuilder& b, CameraDeviceType type)
{
    // Types 3 and 7 take the NetCheck white balance groups, go without the codec group and use the
    // astronomy or microscopy misc group instead of MiscUvcNet.
    const bool check = type == 3 || type == 7;
    b.Watch(WatchExposure, b.Add(1, CameraDialog::Exposure, true));
    b.BridgeFocus();
    CameraDialog wb = CameraDialog::NetOnceWB;
    // Type 2 has no case and keeps NetOnceWB.
    switch (type) {
    case 3: wb = CameraDialog::NetCheckWB; break;
    case 6: wb = CameraDialog::NetOnceGainWB; break;
    case 7: wb = CameraDialog::NetCheckGainWB; break;
    case 11: wb = CameraDialog::NetHisWB; break;
    default: break;
    }
    b.Watch(WatchWhiteBalance, b.Add(3, wb));
    b.Add(4, CameraDialog::HSB);
    b.Add(5, CameraDialog::LsUvc);
    if (!check && b.Has(CapSupportCodec))
        b.Add(30, CameraDialog::Codec);
    if (b.Has(CapSupportBps))
        b.Add(20, CameraDialog::Bps);
    b.Add(7, CameraDialog::Mode);
    b.Add(8, CameraDialog::Flip);
    b.Add(14, CameraDialog::Dfc);
    b.LightSource();
    if (check)
        b.Add(18, b.m_in.astronomy ? CameraDialog::MiscAstro : CameraDialog::MiscMicro);
    else
        b.Add(18, CameraDialog::MiscUvcNet);
    b.m_out.lsUvcExposure = CameraDialog::Exposure;
}

} // namespace

const std::array<CameraGroupInfo, kCameraGroupCount>& CameraGroupTable()
{
    return kGroups;
}

const char* CapabilityKey(CameraCapability flag)
{
    // The flag indexes the table unchecked, so it must be below CapCount.
    return kCapabilities[flag].key;
}

bool CapabilityDefault(CameraCapability flag)
{
    return kCapabilities[flag].before;
}

CameraCapabilities DefaultCapabilities()
{
    // Five flags start as true: colour, cooling, sampling, heat and black level.
    CameraCapabilities flags{};
    for (int i = 0; i < CapCount; ++i)
        flags[size_t(i)] = kCapabilities[i].before;
    return flags;
}

CameraLayout LayOutCameraGroups(const CameraLayoutInput& input)
{
    LayoutBuilder b(input);
    const CameraDeviceType type = input.deviceType;
    // The capture group; for the trigger types it also holds the exposure controls.
    const CameraDialog capture = type == 8    ? CameraDialog::Trigger1
                                 : type == 13 ? CameraDialog::Trigger2
                                              : CameraDialog::Preview;
    // This must be the first Add, because the layout promises the capture group at the front. Its
    // index is 1, or -1 when its window was not made, and Watch then ignores it.
    const int captureIndex = b.Add(0, capture, true);
    if (type == 8 || type == 13)
        b.Watch(WatchExposure, captureIndex);
    b.m_out.lsExposure = type == 8 || type == 13 ? capture : CameraDialog::Exposure;

    switch (type) {
    case 0:
    case 8:
    case 13:
        KindOneLayout(b, type);
        break;
    case 1:
    case 9:
    case 4:
        VideoClassLayout(b, type);
        break;
    case 5:
        FbsLayout(b);
        break;
    case 10:
    case 12:
    case 14:
        BridgeLayout(b, type);
        break;
    case 2:
    case 6:
    case 11:
    case 3:
    case 7:
        NetworkLayout(b, type);
        break;
    // An unknown type ends up with the capture group alone.
    default:
        break;
    }
    return b.m_out;
}
