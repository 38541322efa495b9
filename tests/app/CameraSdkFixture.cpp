// Stand-ins for the two camera SDKs, loaded by the start-up tests exactly as the
// program loads the real ones. Built twice: as libwrenlox.so (FIXTURE_WRENLOX) and as
// libquorbel.so. The Wrenlox stand-in leaves out "DllAwbOnce", so its pointer must
// stay null, and reports 200 ms and 800 % as its automatic-exposure limits.

#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FIXTURE_WRENLOX

EXPORT const char* DllPrefix()
{
    return "Fixture";
}
EXPORT int Fixture_deBayerV2()
{
    return 0;
}
EXPORT int Fixture_write_UART()
{
    return 0;
}
EXPORT int Fixture_read_UART()
{
    return 0;
}
EXPORT void DllputPrivateFlag(unsigned, unsigned) {}
EXPORT unsigned DllgetPrivateFlag()
{
    return 0;
}
EXPORT std::int32_t DllGetDefAE(unsigned* maxExposureUs, unsigned short* maxGain)
{
    *maxExposureUs = 200000;
    *maxGain = 800;
    return 0;
}

#else

#define QUORBEL_ENTRY(name)                                                                                         \
    EXPORT int Quorbel_##name()                                                                                    \
    {                                                                                                              \
        return 0;                                                                                                  \
    }
QUORBEL_ENTRY(Open)
// The program calls this one at start-up, so it has the SDK's own type: a call
// through a pointer of another function type is undefined.
EXPORT unsigned Quorbel_PriFlag(unsigned, unsigned)
{
    return 0;
}
QUORBEL_ENTRY(StartPushMode)
QUORBEL_ENTRY(Stop)
QUORBEL_ENTRY(get_Chrome)
QUORBEL_ENTRY(get_Duration)
QUORBEL_ENTRY(get_HFlip)
QUORBEL_ENTRY(get_Device)
QUORBEL_ENTRY(get_Negative)
QUORBEL_ENTRY(get_Para)
QUORBEL_ENTRY(get_Size)
QUORBEL_ENTRY(get_CapSize)
QUORBEL_ENTRY(get_VFlip)
QUORBEL_ENTRY(put_Chrome)
QUORBEL_ENTRY(put_VFlip)
QUORBEL_ENTRY(put_HFlip)
QUORBEL_ENTRY(put_Negative)
QUORBEL_ENTRY(put_Para)
QUORBEL_ENTRY(get_Pos)
QUORBEL_ENTRY(Capture)
QUORBEL_ENTRY(get_Codec)
QUORBEL_ENTRY(Dfc)
QUORBEL_ENTRY(Step)
QUORBEL_ENTRY(get_Size_ById)

#endif
