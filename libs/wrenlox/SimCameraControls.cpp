// The operations of the camera object that read and change its settings, and
// those that reach its parts (fields, cooling, presets, ports) for the caller.

#include "libs/wrenlox/SimCamera.h"

#include "libs/wrenlox/FieldFile.h"
#include "libs/wrenlox/SettingsExport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace wrenlox {

using namespace camsdk;

namespace {

// This is the Windows code for a missing file, wrapped as an HRESULT. importField returns it when
// ReadFieldFile gives a negative result, so a caller can tell a file that is not there from one
// whose content is refused with E_INVALIDARG.
constexpr HRESULT kFileNotFound = HRESULT(0x80070002u);

// Both ends count as inside. The three arguments share one type T, so a call that mixes types does
// not compile; that is why callers cast the limits, or name T outright where the limits are plain
// int literals.
template <class T>
bool inRange(T v, T lo, T hi)
{
    // A NaN would fail both comparisons and so count as outside.
    return v >= lo && v <= hi;
}

// Levels are 8-bit, each channel's low end below its high end.
bool ValidLevels(const unsigned short low[4], const unsigned short high[4])
{
    // The comparison is strict, so a channel with equal ends is refused: low 0 with high 1 passes,
    // low 255 with high 255 does not. All four entries are checked, also on models that deliver
    // fewer channels.
    for (int i = 0; i < 4; ++i)
        if (low[i] > 255 || high[i] > 255 || low[i] >= high[i])
            return false;
    return true;
}

// One entry of a model's list of video or still sizes.
HRESULT SizeAt(const std::vector<CameraResolution>& sizes, unsigned index, int* width, int* height)
{
    // The pointers are checked before the index, so a null pointer gives E_POINTER even when the
    // index is out of range as well. Neither output is written unless the call succeeds.
    if (!width || !height)
        return E_POINTER;
    if (index >= sizes.size())
        return E_INVALIDARG;
    *width = int(sizes[index].width);
    *height = int(sizes[index].height);
    return S_OK;
}

// The result splits the models between two options in optionSupported: kOptionPixelFormat needs 2,
// kOptionHighBitDepth needs 1. A model therefore never offers both, and a change to this test
// moves models from one option to the other.
int FormatTypeFlags(const ModelSpec& m)
{
    return m.has(kModelFlagYuv411 | kModelFlagYuv422 | kModelFlagRgb888) ? 2 : 1;
}

} // namespace

// Most settings are read and written whole under the lock; what differs between
// them (which models have them, their ranges) stays with each caller. The casts
// give a flag as 0 or 1 and take any non-zero value as set.
template <class Out, class Field>
HRESULT SimCamera::readSetting(Out* out, Field CameraSettings::*field) const
{
    // The null test comes before the lock, so a bad call returns without waiting for whoever holds
    // the settings.
    if (!out)
        return E_POINTER;
    // The lock covers the whole copy. That matters for fields wider than one word, such as the
    // rectangles, which could otherwise be read half changed.
    std::lock_guard lock(m_mutex);
    *out = static_cast<Out>(m_s.*field);
    return S_OK;
}

// There is no range check here, so a caller must refuse bad values first. The cast would otherwise
// narrow them without notice.
template <class Field, class In>
HRESULT SimCamera::writeSetting(Field CameraSettings::*field, In value)
{
    std::lock_guard lock(m_mutex);
    m_s.*field = static_cast<Field>(value);
    return S_OK;
}

// Setting or clearing a callback waits for a call of it in progress.
template <class Callback>
HRESULT SimCamera::setCallback(Callback& slot, void*& slotContext, Callback callback, void* context)
{
    // The function and its context change under one lock, so a caller of the slot that holds
    // m_callbackMutex cannot pair a new function with an old context. A null callback clears the
    // slot. m_mutex is not taken, which means registering a callback does not wait for a settings
    // change.
    std::lock_guard callbacks(m_callbackMutex);
    slot = callback;
    slotContext = context;
    return S_OK;
}

// --- Model and sizes ---

const CameraModel* SimCamera::GetModel()
{
    return &m_model.record;
}

HRESULT SimCamera::NotifyAttach(int)
{
    return S_OK;
}

// The model's facts are read without m_mutex. The lock is for m_s and the parts that change along
// with it.
int SimCamera::GetResolutionCount()
{
    return int(m_model.resolutions.size());
}

HRESULT SimCamera::GetResolution(unsigned index, int* width, int* height)
{
    return SizeAt(m_model.resolutions, index, width, height);
}

HRESULT SimCamera::GetResolutionIndex(unsigned* index)
{
    return readSetting(index, &CameraSettings::resolution);
}

// Sets all three measuring rectangles to the middle fifth of the frame. At 1000 by 800 that is
// left 400, top 320, right 600, bottom 480. The caller must hold m_mutex and m_s.resolution must
// already be the new index, since the size is looked up through it.
void SimCamera::resetRects()
{
    const auto& r = m_model.resolutions[m_s.resolution];
    const CameraRect centre{int(r.width * 2 / 5), int(r.height * 2 / 5), int(r.width * 3 / 5), int(r.height * 3 / 5)};
    m_s.wbRect = m_s.bbRect = m_s.aeRect = centre;
}

// Callers take the delivered size before they change anything and pass it in; this works out the
// size again and raises the event if the two differ. Turning a 1920 by 1080 picture by 90 degrees
// gives 1080 by 1920 and an event, turning it by 180 gives none. Without a running stream nothing
// is raised.
void SimCamera::sizeMayHaveChanged(int oldWidth, int oldHeight)
{
    int w = 0, h = 0;
    DeliveredSize(m_model, m_s, false, w, h);
    if ((w != oldWidth || h != oldHeight) && m_thread.joinable()) {
        // Raised from the stream thread's context is not needed: the callback may
        // run on the caller's thread here, before the next frame.
        auto cb = m_eventCallback;
        // Function and context are copied while m_mutex is still held, because other threads may
        // change the members once it is released.
        auto ctx = m_eventContext;
        // The mutex is released directly, behind the back of the caller's lock object, so that the
        // callback can call the camera. The caller must hold it exactly once. Other threads can
        // change settings in this gap, so callers finish their own writes first and do not rely on
        // earlier values afterwards.
        m_mutex.unlock();
        if (cb)
            cb(kCameraEventSizeChanged, 0, ctx);
        // The caller's lock object still believes it owns the mutex and will unlock it when it
        // goes out of scope, so it has to be held again by then.
        m_mutex.lock();
    }
}

HRESULT SimCamera::SetResolution(unsigned index)
{
    // This check keeps the rule the rest of the code leans on: m_s.resolution is a valid index
    // into the model's list, and is used there without another test.
    if (index >= m_model.resolutions.size())
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // Choosing the current size again changes nothing, so the region of interest, the rectangles
    // and the captured fields survive it.
    if (index == m_s.resolution)
        return S_OK;
    int w = 0, h = 0;
    DeliveredSize(m_model, m_s, false, w, h);
    // From here on everything tied to the old pixel grid is dropped. The region and the rectangles
    // are in pixels of the chosen size, and the fields are made for one window, so none of them
    // would fit the new one.
    m_s.resolution = index;
    m_s.roiX = m_s.roiY = m_s.roiW = m_s.roiH = 0;
    resetRects();
    m_fields.discard();
    // SetOption refuses to switch a correction on while there is no field for it, so the switches
    // go off together with the fields.
    m_s.dfcOn = m_s.ffcOn = false;
    sizeMayHaveChanged(w, h);
    return S_OK;
}

// Gives the width of the first size against the width at the index, in lowest terms. With 4000 and
// 1000 the divisor is 1000 and the result is 4 to 1; index 0 gives 1 to 1. Heights play no part.
HRESULT SimCamera::GetResolutionRatio(unsigned index, int* first, int* second)
{
    if (!first || !second)
        return E_POINTER;
    if (index >= m_model.resolutions.size())
        return E_INVALIDARG;
    int a = int(m_model.resolutions[0].width), b = int(m_model.resolutions[index].width);
    const int g = std::gcd(a, b);
    *first = a / g;
    *second = b / g;
    return S_OK;
}

HRESULT SimCamera::GetSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *width = int(m_model.resolutions[m_s.resolution].width);
    *height = int(m_model.resolutions[m_s.resolution].height);
    return S_OK;
}

// Takes an exact match from the model's list and does not pick a nearest size. The lock is left to
// SetResolution, which takes it itself, so this method must not hold it around that call.
HRESULT SimCamera::SetSize(int width, int height)
{
    for (unsigned i = 0; i < m_model.resolutions.size(); ++i)
        if (int(m_model.resolutions[i].width) == width && int(m_model.resolutions[i].height) == height)
            return SetResolution(i);
    return E_INVALIDARG;
}

HRESULT SimCamera::GetPixelSize(unsigned index, float* x, float* y)
{
    if (!x || !y)
        return E_POINTER;
    if (index >= m_model.resolutions.size())
        return E_INVALIDARG;
    // A smaller picture is taken to cover the same sensor area, so its pixels count as larger.
    // With 4000 as the first width and 2000 at the index the ratio is 2, and a 2.5 pixel is
    // reported as 5.0. The ratio of the widths is used for both directions.
    const float ratio = float(m_model.resolutions[0].width) / float(m_model.resolutions[index].width);
    *x = m_model.pixelSizeX * ratio;
    *y = m_model.pixelSizeY * ratio;
    return S_OK;
}

HRESULT SimCamera::GetRawFormat(unsigned* fourCc, unsigned* bitDepth)
{
    if (!fourCc || !bitDepth)
        return E_POINTER;
    // Format and depth both follow from the settings, so they are worked out under one lock to
    // describe the same state.
    std::lock_guard lock(m_mutex);
    *fourCc = DeliveredFourCc(m_model, m_s);
    *bitDepth = unsigned(OutputDepth(m_model, m_s));
    return S_OK;
}

int SimCamera::GetMaxBitDepth()
{
    return m_model.bitDepth;
}

HRESULT SimCamera::GetHighBitDepth(int* high)
{
    if (!high)
        return E_POINTER;
    // The answer comes from the depth in force and not from the highBitDepth setting, so it also
    // holds for models that choose their depth through the pixel format.
    std::lock_guard lock(m_mutex);
    *high = OutputDepth(m_model, m_s) > 8 ? 1 : 0;
    return S_OK;
}

int SimCamera::IsMonochrome()
{
    return m_model.isMono() ? 1 : 0;
}

int SimCamera::IsIspCapable()
{
    return m_model.has(kModelFlagIsp) ? 1 : 0;
}

// --- Options ---

bool SimCamera::optionSupported(unsigned option) const
{
    const ModelSpec& m = m_model;
    // The sequence options keep the kind in the top byte and the step in the lower 24 bits, so
    // they are matched by mask and cannot be cases of the switch below.
    if ((option & 0xFF000000u) == kOptionSequenceExposure || (option & 0xFF000000u) == kOptionSequenceGain)
        return m.sequencer;
    switch (option) {
    case kOptionHighBitDepth: return m.bitDepth > 8 && FormatTypeFlags(m) == 1;
    case kOptionToneCurve: case kOptionAutoExposurePolicy: case kOptionBinning: case kOptionRotate:
    case kOptionFlatField: case kOptionDarkField: case kOptionSharpening: case kOptionAutoExposureThreshold:
    case kOptionDynamicDefect:
        return true;
    case kOptionTrigger: return m.has(kModelFlagsTrigger);
    case kOptionTargetTemperature: return m.has(kModelFlagTecOnOff);
    case kOptionDemosaic: return !m.isMono();
    case kOptionBlackLevel: return m.has(kModelFlagBlackLevel);
    case kOptionConversionGain: return m.has(kModelFlagCg);
    case kOptionPixelFormat: return FormatTypeFlags(m) == 2;
    case kOptionTecVoltage: case kOptionTecVoltageMax: return m.has(kModelFlagTec);
    case kOptionFocusPosition: return m.has(kModelFlagFocusMotor);
    case kOptionFocusMode: case kOptionAutoFocusZone: case kOptionAutoFocusState:
        return m.has(kModelFlagAutoFocus);
    case kOptionFrameRateMax: case kOptionFrameRate: case kOptionBandwidth: case kOptionFrameRateMin:
        return m.has(kModelFlagPrecise);
    case kOptionSequencer: case kOptionSequencerSteps: return m.sequencer;
    case kOptionNoiseReduction: case kOptionLowNoise: return m.has(kModelFlagLowNoise);
    case kOptionHeaterMax: case kOptionHeater: return m.has(kModelFlagHeater);
    case kOptionShutterMode: case kOptionAntiShutterEffect: return m.ioLines > 0;
    case kOptionLightSourceMax: case kOptionLightSource: return m.has(kModelFlagLightSource);
    case kOptionHighFullWell: return m.has(kModelFlagHighFullWell);
    case kOptionHdrThresholdK: case kOptionHdrB: return m.has(kModelFlagCgHdr);
    default: return false;
    }
}

// Checks run from the model to the value: a model marked focusModeFails gives E_FAIL for the focus
// mode, an option the model lacks gives E_NOTIMPL, a bad value gives E_INVALIDARG. Nothing in the
// settings is changed on any of these paths.
HRESULT SimCamera::SetOption(unsigned option, int value)
{
    if (option == kOptionFocusMode && m_model.focusModeFails)
        return E_FAIL;
    if (!optionSupported(option))
        return E_NOTIMPL;
    std::unique_lock lock(m_mutex);
    CameraSettings& s = m_s;
    const ModelSpec& m = m_model;
    int oldW = 0, oldH = 0;
    // The size is taken before any change because binning and rotation compare against it once
    // they have written their new value.
    DeliveredSize(m, s, false, oldW, oldH);
    if ((option & 0xFF000000u) == kOptionSequenceExposure) {
        // The value is compared as unsigned because the exposure limits are; a negative number
        // becomes a very large one. Steps run from 0 to 254, which makes 255 of them and matches
        // the upper limit of kOptionSequencerSteps.
        if (!inRange(unsigned(value), m.exposureMin, m.exposureMax) || (option & 0xFFFFFF) > 254)
            return E_INVALIDARG;
        // The key is the full option code, kind and step together, so the exposure and the gain of
        // the same step are kept as separate entries in the one map.
        s.sequenceSteps[option] = value;
        return S_OK;
    }
    if ((option & 0xFF000000u) == kOptionSequenceGain) {
        if (!inRange(value, int(m.gainMin), int(m.gainMax)) || (option & 0xFFFFFF) > 254)
            return E_INVALIDARG;
        s.sequenceSteps[option] = value;
        return S_OK;
    }
    // Covers the plain options: one int field with an inclusive range. On a value outside it the
    // field keeps what it had.
    auto set = [&](int& field, int lo, int hi) {
        if (!inRange(value, lo, hi))
            return E_INVALIDARG;
        field = value;
        return S_OK;
    };
    switch (option) {
    case kOptionHighBitDepth: {
        if (!inRange(value, 0, 1))
            return E_INVALIDARG;
        s.highBitDepth = value != 0;
        // The highest black level grows with the depth: 31 at 8 bits, 31 << 4 = 496 at 12 bits. A
        // level of 400 set at 12 bits must come down to 31 when the depth returns to 8. The depth
        // is asked for after the flag is stored, so it is the new one.
        s.blackLevel = std::min(s.blackLevel, 31 << (OutputDepth(m, s) - 8));
        return S_OK;
    }
    case kOptionToneCurve: return set(s.toneCurve, 0, 2);
    case kOptionTrigger: {
        // The highest trigger mode depends on the model: 3 with a sequencer, 2 with an external
        // trigger, otherwise 1. A sequencer model is given 3 without a look at its external
        // trigger flag.
        const int top = m.sequencer ? 3 : (m.has(kModelFlagTriggerExternal) ? 2 : 1);
        if (!inRange(value, 0, top))
            return E_INVALIDARG;
        s.triggerMode = value;
        // The trigger state starts afresh from now, so that nothing counted under the old mode
        // carries over. The wake-up lets a thread waiting on m_wake notice the new mode instead of
        // sleeping on under the old one.
        m_triggers.restart(std::chrono::steady_clock::now());
        m_wake.notify_all();
        return S_OK;
    }
    case kOptionTargetTemperature:
        if (!inRange(value, -300, 400))
            return E_INVALIDARG;
        // The thermal state is brought up to date with the old target before the new one is
        // stored. In the other order, the time already passed would be worked out as if the new
        // target had been in force. SetTargetTemperature has the same range and the same order,
        // and the two must stay in step.
        m_thermal.update(s);
        s.targetTemperature = short(value);
        return S_OK;
    case kOptionAutoExposurePolicy: return set(s.aePolicy, 0, 3);
    case kOptionDemosaic:
        // The accepted values have a gap at 2, so a plain range check would not do.
        if (value != 0 && value != 1 && value != 3 && value != 4)
            return E_INVALIDARG;
        s.demosaic = value;
        return S_OK;
    case kOptionBlackLevel: return set(s.blackLevel, 0, 31 << (OutputDepth(m, s) - 8));
    case kOptionBinning: {
        // The factor is in bits 0-3; the bits above it name the binning's mode.
        const int n = value & 0x0F;
        // Bits above the low byte are refused, which also rules out negative values. The factor
        // must be 1 to 8, so 0 is an error and not a way to switch binning off; 1 is. A value of
        // 0x82 passes with factor 2, and the whole value is stored, mode bits included.
        if ((value & ~0xFF) || !inRange(n, 1, 8))
            return E_INVALIDARG;
        s.binning = value;
        // The fields were made for the window at the old binning and cannot be applied to the new
        // one.
        m_fields.discard();
        sizeMayHaveChanged(oldW, oldH);
        return S_OK;
    }
    case kOptionRotate:
        if (value != 0 && value != 90 && value != 180 && value != 270)
            return E_INVALIDARG;
        // The fields are kept here, unlike with binning: they are matched to the picture before
        // rotation, as importField shows, so turning the picture does not make them unfit.
        s.rotation = value;
        sizeMayHaveChanged(oldW, oldH);
        return S_OK;
    // The third setting, 2, is open just to models with kModelFlagCgHdr.
    case kOptionConversionGain: return set(s.conversionGain, 0, m.has(kModelFlagCgHdr) ? 2 : 1);
    case kOptionPixelFormat: {
        // Each format number is tied to the flag that says the model can deliver it, so the
        // accepted set differs by model. Numbers without a line here, such as 7 and 9, are refused
        // for all of them.
        const bool ok = (value == 0 && m.has(kModelFlagRaw8)) || (value == 1 && m.has(kModelFlagRaw10))
            || (value == 2 && m.has(kModelFlagRaw12)) || (value == 3 && m.has(kModelFlagRaw14))
            || (value == 4 && m.has(kModelFlagRaw16)) || (value == 5 && m.has(kModelFlagYuv411))
            || (value == 6 && m.has(kModelFlagYuv422)) || (value == 8 && m.has(kModelFlagRgb888))
            || (value == 10 && m.has(kModelFlagRaw12Alt));
        if (!ok)
            return E_INVALIDARG;
        s.pixelFormat = value;
        // A format can lower the depth just as kOptionHighBitDepth can, so the black level is held
        // to the new limit here too.
        s.blackLevel = std::min(s.blackLevel, 31 << (OutputDepth(m, s) - 8));
        return S_OK;
    }
    case kOptionFlatField:
    case kOptionDarkField: {
        const bool dark = option == kOptionDarkField;
        // A top byte of 0xFF makes the value a command: the low byte is the number of frames to
        // capture, so 0xFF00000A asks for 10. It has to be tested before the 0 or 1 check, which
        // would refuse it. Bits 8 to 23 are ignored in this form.
        if ((unsigned(value) & 0xFF000000u) == 0xFF000000u) {
            return m_fields.setFrameCount(dark, value & 0xFF) ? S_OK : E_INVALIDARG;
        }
        if (!inRange(value, 0, 1))
            return E_INVALIDARG;
        // A correction can be switched on just when its field exists. Switching it off works at
        // any time.
        if (value && !m_fields.field(dark))
            return E_FAIL;
        (dark ? s.dfcOn : s.ffcOn) = value != 0;
        return S_OK;
    }
    case kOptionSharpening: {
        // The strength sits in the low 16 bits. Bit 17 is accepted but not stored, while bit 16
        // and everything from bit 18 up is refused: 0x20064 is stored as 100 and reads back as
        // 100, 0x10064 is an error.
        const int strength = value & 0xFFFF;
        if ((value & ~0x2FFFF) || !inRange(strength, 0, 500))
            return E_INVALIDARG;
        s.sharpening = strength;
        return S_OK;
    }
    // The limits are the same two entries that GetFocusRange reports as smallest and greatest.
    case kOptionFocusPosition: return set(s.focusPosition, m.focus[0], m.focus[1]);
    case kOptionFocusMode:
        if (value != 0 && value != 1 && value != 3)
            return E_INVALIDARG;
        s.focusMode = value;
        return S_OK;
    case kOptionAutoFocusZone: return set(s.afZone, 0, 15);
    case kOptionAutoExposureThreshold: return set(s.aeThreshold, 1, 30);
    // Rates are in tenths of a frame per second: a model with maxFps 30 takes 10 to 300, that is 1
    // to 30 frames per second. A rate above what the present settings allow is still stored here;
    // GetOption caps it when it is read.
    case kOptionFrameRate: return set(s.frameRate, 10, m.maxFps * 10);
    case kOptionBandwidth: return set(s.bandwidth, 1, 100);
    case kOptionSequencer: {
        if (!inRange(value, 0, 1))
            return E_INVALIDARG;
        s.sequencer = value != 0;
        return S_OK;
    }
    case kOptionSequencerSteps: return set(s.sequencerSteps, 1, 255);
    case kOptionNoiseReduction: return set(s.noiseReduction, 0, 100);
    case kOptionHeater: return set(s.heater, 0, m.heaterMax);
    case kOptionLowNoise: return set(s.lowNoise, 0, 1);
    case kOptionShutterMode: return set(s.shutterMode, 0, 1);
    case kOptionLightSource: return set(s.lightSource, 0, m.lightSourceMax);
    case kOptionAntiShutterEffect: return set(s.antiShutter, 0, 1);
    case kOptionHighFullWell: return set(s.highFullWell, 0, 1);
    case kOptionDynamicDefect: {
        // Two numbers are packed in one value, the threshold in the upper half and the amount in
        // the lower. 0x00140032 means threshold 20 and amount 50, and both pass. The packed value
        // is stored as it came, so GetOption returns the same number.
        const int threshold = (value >> 16) & 0xFFFF, amount = value & 0xFFFF;
        if (!inRange(threshold, 10, 100) || !inRange(amount, 0, 100))
            return E_INVALIDARG;
        s.dynamicDefect = value;
        return S_OK;
    }
    case kOptionHdrThresholdK: {
        // The value -1 asks for the default, taken from a freshly made CameraSettings so that the
        // number is written down in one place. It must be tested before the halves are split,
        // since its upper half would read as 65535 and be refused.
        if (value == -1) {
            s.hdrThresholdK = CameraSettings{}.hdrThresholdK;
            return S_OK;
        }
        // The threshold in the upper half is the one part checked; the lower half is stored as
        // given.
        const int threshold = (value >> 16) & 0xFFFF;
        if (!inRange(threshold, 1, 25500))
            return E_INVALIDARG;
        s.hdrThresholdK = value;
        return S_OK;
    }
    case kOptionHdrB:
        if (value == -1) {
            s.hdrB = CameraSettings{}.hdrB;
            return S_OK;
        }
        return set(s.hdrB, 0, 4094);
    default:
        // Read-only values.
        return E_INVALIDARG;
    }
}

// Support is checked before the pointer, so an option the model lacks gives E_NOTIMPL even when
// value is null. A caller can therefore probe for options without supplying a place for the
// answer.
HRESULT SimCamera::GetOption(unsigned option, int* value)
{
    if (option == kOptionFocusMode && m_model.focusModeFails)
        return E_FAIL;
    if (!optionSupported(option))
        return E_NOTIMPL;
    if (!value)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    const CameraSettings& s = m_s;
    const ModelSpec& m = m_model;
    // A step that was never set reads as 0. The lookup uses find so that asking for a step does
    // not add one to the map.
    if ((option & 0xFF000000u) == kOptionSequenceExposure || (option & 0xFF000000u) == kOptionSequenceGain) {
        auto it = s.sequenceSteps.find(option);
        *value = it == s.sequenceSteps.end() ? 0 : it->second;
        return S_OK;
    }
    switch (option) {
    case kOptionHighBitDepth: *value = s.highBitDepth; break;
    case kOptionToneCurve: *value = s.toneCurve; break;
    case kOptionTrigger: *value = s.triggerMode; break;
    case kOptionTargetTemperature: *value = s.targetTemperature; break;
    case kOptionAutoExposurePolicy: *value = s.aePolicy; break;
    case kOptionDemosaic: *value = s.demosaic; break;
    case kOptionBlackLevel: *value = s.blackLevel; break;
    case kOptionBinning: *value = s.binning; break;
    case kOptionRotate: *value = s.rotation; break;
    case kOptionConversionGain: *value = s.conversionGain; break;
    case kOptionPixelFormat: *value = s.pixelFormat; break;
    // The state comes from the field store and not just from the switch in the settings, because
    // it also depends on what the store holds.
    case kOptionFlatField: *value = m_fields.state(false, s); break;
    case kOptionDarkField: *value = m_fields.state(true, s); break;
    case kOptionSharpening: *value = s.sharpening; break;
    case kOptionTecVoltageMax: *value = m_thermal.tecVoltageMax(); break;
    case kOptionTecVoltage: *value = m_thermal.tecVoltage(s); break;
    case kOptionFocusPosition: *value = s.focusPosition; break;
    case kOptionFocusMode: *value = s.focusMode; break;
    case kOptionAutoFocusZone: *value = s.afZone; break;
    case kOptionAutoFocusState: {
        // In focus modes 1 and 3 the state is 1 when the position is exactly the best one and 2
        // otherwise. In the other modes a distance below 5 is enough for 1, and anything further
        // gives 3: with the best position at 500, 496 gives 1 and 495 gives 3.
        const int best = m.bestFocus();
        *value = (s.focusMode == 1 || s.focusMode == 3) ? (s.focusPosition == best ? 1 : 2)
                                                         : (std::abs(s.focusPosition - best) < 5 ? 1 : 3);
        break;
    }
    case kOptionAutoExposureThreshold: *value = s.aeThreshold; break;
    case kOptionFrameRateMax: *value = PreciseMaxRate(m, s); break;
    case kOptionFrameRateMin: *value = 10; break;
    // A stored rate of 0 means none was chosen and stands for the model's full rate. Either one is
    // then capped by what the present settings allow: 300 stored with a cap of 120 reads as 120.
    // The stored value stays, so it comes back once the cap rises.
    case kOptionFrameRate: *value = std::min(s.frameRate > 0 ? s.frameRate : m.maxFps * 10, PreciseMaxRate(m, s)); break;
    case kOptionBandwidth: *value = s.bandwidth; break;
    case kOptionSequencer: *value = s.sequencer; break;
    case kOptionSequencerSteps: *value = s.sequencerSteps; break;
    case kOptionNoiseReduction: *value = s.noiseReduction; break;
    case kOptionHeaterMax: *value = m.heaterMax; break;
    case kOptionHeater: *value = s.heater; break;
    case kOptionLowNoise: *value = s.lowNoise; break;
    case kOptionShutterMode: *value = s.shutterMode; break;
    case kOptionLightSourceMax: *value = m.lightSourceMax; break;
    case kOptionLightSource: *value = s.lightSource; break;
    case kOptionAntiShutterEffect: *value = s.antiShutter; break;
    case kOptionHighFullWell: *value = s.highFullWell; break;
    case kOptionDynamicDefect: *value = s.dynamicDefect; break;
    case kOptionHdrThresholdK: *value = s.hdrThresholdK; break;
    case kOptionHdrB: *value = s.hdrB; break;
    default: return E_NOTIMPL;
    }
    return S_OK;
}

// --- Exposure and gain ---

HRESULT SimCamera::GetExposureTime(unsigned* us)
{
    if (!us)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *us = m_s.exposureUs[m_s.triggerMode ? 1 : 0];
    return S_OK;
}

// There are two exposure times, slot 0 for free running and slot 1 for triggered use, and the mode
// in force picks the one to write. The lock keeps the mode from changing between the choice and
// the write. SetModeExposureTime reaches a slot by number, whatever the mode.
HRESULT SimCamera::SetExposureTime(unsigned us)
{
    std::lock_guard lock(m_mutex);
    if (!inRange(us, m_model.exposureMin, m_model.exposureMax))
        return E_INVALIDARG;
    m_s.exposureUs[m_s.triggerMode ? 1 : 0] = us;
    return S_OK;
}

HRESULT SimCamera::GetExposureTimeRange(unsigned* minimum, unsigned* maximum, unsigned* defaultValue)
{
    if (!minimum || !maximum || !defaultValue)
        return E_POINTER;
    *minimum = m_model.exposureMin;
    *maximum = m_model.exposureMax;
    *defaultValue = m_model.exposureDefault;
    return S_OK;
}

HRESULT SimCamera::GetGain(unsigned short* percent)
{
    return readSetting(percent, &CameraSettings::gain);
}

HRESULT SimCamera::SetGain(unsigned short percent)
{
    // The model's limits do not change, so the check needs no lock; writeSetting takes it for the
    // store.
    if (!inRange(percent, m_model.gainMin, m_model.gainMax))
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::gain, percent);
}

HRESULT SimCamera::GetGainRange(unsigned short* minimum, unsigned short* maximum, unsigned short* defaultValue)
{
    if (!minimum || !maximum || !defaultValue)
        return E_POINTER;
    *minimum = m_model.gainMin;
    *maximum = m_model.gainMax;
    *defaultValue = m_model.gainDefault;
    return S_OK;
}

HRESULT SimCamera::GetAutoExposure(int* on)
{
    return readSetting(on, &CameraSettings::autoExposure);
}

HRESULT SimCamera::SetAutoExposure(int on)
{
    return writeSetting(&CameraSettings::autoExposure, on);
}

HRESULT SimCamera::GetAutoExposureTarget(unsigned short* target)
{
    return readSetting(target, &CameraSettings::aeTarget);
}

HRESULT SimCamera::SetAutoExposureTarget(unsigned short target)
{
    if (!inRange<unsigned short>(target, 16, 220))
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::aeTarget, target);
}

// Limits outside the model's range are pulled to its nearest end and not refused, unlike in
// SetGain and SetExposureTime. A maxGain below gainMin is stored as gainMin, and the call still
// succeeds.
HRESULT SimCamera::SetAutoExposureLimits(unsigned maxTimeUs, unsigned short maxGain)
{
    std::lock_guard lock(m_mutex);
    m_s.aeMaxTimeUs = std::clamp(maxTimeUs, m_model.exposureMin, m_model.exposureMax);
    m_s.aeMaxGain = std::clamp(maxGain, m_model.gainMin, m_model.gainMax);
    return S_OK;
}

HRESULT SimCamera::SetExposureCallback(ExposureCallback callback, void* context)
{
    return setCallback(m_exposureCallback, m_exposureContext, callback, context);
}

// --- White balance, black balance and colour ---

HRESULT SimCamera::checkColour() const
{
    return m_model.isMono() ? E_NOTIMPL : S_OK;
}

// The next frame's measurements answer a one-push request; it needs a running
// stream to have a next frame.
HRESULT SimCamera::requestOnePush(FrameFeedback::OnePush kind, void* callback, void* context)
{
    std::lock_guard lock(m_mutex);
    if (!m_thread.joinable())
        return E_FAIL;
    // The second lock is taken inside the first. Code that needs both must keep this order, or two
    // threads can end up waiting for each other.
    std::lock_guard callbacks(m_callbackMutex);
    m_feedback.requestOnePush(kind, callback, context);
    return S_OK;
}

HRESULT SimCamera::GetTempTint(int* temperature, int* tint)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!temperature || !tint)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *temperature = m_s.temperature;
    *tint = m_s.tint;
    return S_OK;
}

HRESULT SimCamera::SetTempTint(int temperature, int tint)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!inRange(temperature, 2000, 15000) || !inRange(tint, 200, 2500))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.temperature = temperature;
    m_s.tint = tint;
    // White balance has two forms, temperature with tint and plain gains, and this flag says which
    // one is in force. The last setter called wins; the values of the other form stay stored but
    // are not the chosen ones.
    m_s.wbGainMode = false;
    return S_OK;
}

HRESULT SimCamera::WhiteBalanceOnce(TempTintCallback callback, void* context)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    return requestOnePush(FrameFeedback::OnePush::TempTint, reinterpret_cast<void*>(callback), context);
}

HRESULT SimCamera::GetWhiteBalanceGain(int gain[3])
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!gain)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    std::copy(m_s.wbGain.begin(), m_s.wbGain.end(), gain);
    return S_OK;
}

HRESULT SimCamera::SetWhiteBalanceGain(const int gain[3])
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!gain)
        return E_POINTER;
    // All three gains are checked before the first is stored, so a bad one leaves the old set
    // whole.
    for (int i = 0; i < 3; ++i)
        if (!inRange(gain[i], -127, 127))
            return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.wbGain = {gain[0], gain[1], gain[2]};
    m_s.wbGainMode = true;
    return S_OK;
}

HRESULT SimCamera::WhiteBalanceOnceGain(WhiteBalanceGainCallback callback, void* context)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    return requestOnePush(FrameFeedback::OnePush::Gains, reinterpret_cast<void*>(callback), context);
}

HRESULT SimCamera::GetBlackBalance(unsigned short offset[3])
{
    if (!offset)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    std::copy(m_s.blackBalance.begin(), m_s.blackBalance.end(), offset);
    return S_OK;
}

HRESULT SimCamera::SetBlackBalance(const unsigned short offset[3])
{
    if (!offset)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    // The highest offset follows the depth in force: 255 at 8 bits, 4095 at 12. The depth depends
    // on settings, so it is read under the same lock as the store.
    const int maximum = (1 << OutputDepth(m_model, m_s)) - 1;
    for (int i = 0; i < 3; ++i)
        if (offset[i] > maximum)
            return E_INVALIDARG;
    m_s.blackBalance = {offset[0], offset[1], offset[2]};
    return S_OK;
}

// There is no colour check here, so monochrome models can use it as well, in line with
// GetBlackBalance and SetBlackBalance.
HRESULT SimCamera::BlackBalanceOnce(BlackBalanceCallback callback, void* context)
{
    return requestOnePush(FrameFeedback::OnePush::Black, reinterpret_cast<void*>(callback), context);
}

// Makes a getter and a setter for one int setting. The limits are inclusive, and colourOnly makes
// both of them answer E_NOTIMPL on a monochrome model. lo and hi are pasted into the range check
// as they stand, so they should be plain int constants.
#define WRENLOX_INT_PROPERTY(Name, field, lo, hi, colourOnly)                                   \
    HRESULT SimCamera::Get##Name(int* value)                                                    \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        return readSetting(value, &CameraSettings::field);                                      \
    }                                                                                           \
    HRESULT SimCamera::Set##Name(int value)                                                     \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        if (!inRange(value, lo, hi))                                                            \
            return E_INVALIDARG;                                                                \
        return writeSetting(&CameraSettings::field, value);                                     \
    }

// The range of each setting is written just here, so this table is the place to change it.
WRENLOX_INT_PROPERTY(Hue, hue, -180, 180, true)
WRENLOX_INT_PROPERTY(Saturation, saturation, 0, 255, true)
WRENLOX_INT_PROPERTY(Brightness, brightness, -64, 64, false)
WRENLOX_INT_PROPERTY(Contrast, contrast, -100, 100, false)
WRENLOX_INT_PROPERTY(Gamma, gamma, 20, 180, false)
WRENLOX_INT_PROPERTY(AntiFlicker, antiFlicker, 0, 2, false)
#undef WRENLOX_INT_PROPERTY

HRESULT SimCamera::GetChrome(int* grey)
{
    if (!grey)
        return E_POINTER;
    // A monochrome model reports 1 whatever the stored flag says, since its picture has no colour
    // to show.
    std::lock_guard lock(m_mutex);
    *grey = m_model.isMono() || m_s.grey ? 1 : 0;
    return S_OK;
}

HRESULT SimCamera::SetChrome(int grey)
{
    if (FAILED(checkColour()))
        return E_NOTIMPL;
    if (!inRange(grey, 0, 1))
        return E_INVALIDARG;
    // The settings lock is given up before the callback runs, so a callback that reads a setting
    // does not wait on a lock held by this very call. The result of the comparison is carried out
    // of the block for that reason.
    bool changed;
    {
        std::lock_guard lock(m_mutex);
        changed = m_s.grey != (grey != 0);
        m_s.grey = grey != 0;
    }
    // Setting the value it already has raises no callback. The callback lock is held during the
    // call, and this is what makes SetChromeCallback wait for it to finish.
    if (changed) {
        std::lock_guard callbacks(m_callbackMutex);
        if (m_chromeCallback)
            m_chromeCallback(m_chromeContext);
    }
    return S_OK;
}

HRESULT SimCamera::SetChromeCallback(ChromeCallback callback, void* context)
{
    return setCallback(m_chromeCallback, m_chromeContext, callback, context);
}

HRESULT SimCamera::GetNegative(int* on)
{
    return readSetting(on, &CameraSettings::negative);
}

HRESULT SimCamera::SetNegative(int on)
{
    return writeSetting(&CameraSettings::negative, on);
}

HRESULT SimCamera::SetLiveHistogramCallback(LiveHistogramCallback callback, void* context)
{
    return setCallback(m_liveHistogram, m_liveHistogramContext, callback, context);
}

HRESULT SimCamera::GetHFlip(int* on)
{
    return readSetting(on, &CameraSettings::hflip);
}

HRESULT SimCamera::SetHFlip(int on)
{
    return writeSetting(&CameraSettings::hflip, on);
}

HRESULT SimCamera::GetVFlip(int* on)
{
    return readSetting(on, &CameraSettings::vflip);
}

HRESULT SimCamera::SetVFlip(int on)
{
    return writeSetting(&CameraSettings::vflip, on);
}

// --- Region of interest and rectangles ---

HRESULT SimCamera::GetRoi(unsigned* x, unsigned* y, unsigned* width, unsigned* height)
{
    // Any of the four pointers may be null and is then skipped, so a caller can ask for the width
    // alone.
    std::lock_guard lock(m_mutex);
    const auto& r = m_model.resolutions[m_s.resolution];
    // A width or height of 0 means no region is set, and the full frame at the current size is
    // reported. SetRoi writes all four values together to keep to this.
    const bool set = m_s.roiW && m_s.roiH;
    if (x)
        *x = set ? m_s.roiX : 0;
    if (y)
        *y = set ? m_s.roiY : 0;
    if (width)
        *width = set ? m_s.roiW : r.width;
    if (height)
        *height = set ? m_s.roiH : r.height;
    return S_OK;
}

HRESULT SimCamera::SetRoi(unsigned x, unsigned y, unsigned width, unsigned height)
{
    std::lock_guard lock(m_mutex);
    int oldW = 0, oldH = 0;
    DeliveredSize(m_model, m_s, false, oldW, oldH);
    const auto& r = m_model.resolutions[m_s.resolution];
    if (x == 0 && y == 0 && width == 0 && height == 0) {
        m_s.roiX = m_s.roiY = m_s.roiW = m_s.roiH = 0;
    } else {
        // The origin is rounded down to even and the size up to even: 101, 51, 101, 99 becomes
        // 100, 50, 102, 100. The checks come after the rounding, so a width of 15 counts as 16 and
        // passes. The largest unsigned width wraps to 0 here and fails the minimum of 16.
        x &= ~1u;
        y &= ~1u;
        width = (width + 1) & ~1u;
        height = (height + 1) & ~1u;
        // The origin is tested against the frame before the subtraction. The numbers are unsigned,
        // so with x beyond the width r.width - x would wrap to a huge value and let any width
        // through.
        if (width < 16 || height < 16 || x >= r.width || y >= r.height || width > r.width - x || height > r.height - y)
            return E_INVALIDARG;
        // A region of the full frame is stored as no region, which keeps a single form for that
        // state. Both offsets are sure to be 0 at this point, as a full width fits at no other x.
        if (width == r.width && height == r.height)
            m_s.roiX = m_s.roiY = m_s.roiW = m_s.roiH = 0;
        else {
            m_s.roiX = x;
            m_s.roiY = y;
            m_s.roiW = width;
            m_s.roiH = height;
        }
    }
    // Fields belong to one window, so they are dropped whenever a region is accepted. A refused
    // region returns earlier and leaves them alone.
    m_fields.discard();
    sizeMayHaveChanged(oldW, oldH);
    return S_OK;
}

// Makes a getter and a setter for one measuring rectangle. It is checked against the full current
// size and not the region of interest. Right and bottom lie one past the last pixel, so they may
// equal the width and height, and each side must be at least 8. The size is read under the lock
// because SetResolution can change it and reset the rectangles.
#define WRENLOX_RECT_PROPERTY(Name, field, colourOnly)                                          \
    HRESULT SimCamera::Get##Name(CameraRect* rect)                                              \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        return readSetting(rect, &CameraSettings::field);                                       \
    }                                                                                           \
    HRESULT SimCamera::Set##Name(const CameraRect* rect)                                        \
    {                                                                                           \
        if (colourOnly && FAILED(checkColour()))                                                \
            return E_NOTIMPL;                                                                   \
        if (!rect)                                                                              \
            return E_POINTER;                                                                   \
        std::lock_guard lock(m_mutex);                                                          \
        const auto& r = m_model.resolutions[m_s.resolution];                                    \
        if (rect->left < 0 || rect->top < 0 || rect->right > int(r.width)                       \
            || rect->bottom > int(r.height) || rect->right - rect->left < 8                     \
            || rect->bottom - rect->top < 8)                                                    \
            return E_INVALIDARG;                                                                \
        m_s.field = *rect;                                                                      \
        return S_OK;                                                                            \
    }

WRENLOX_RECT_PROPERTY(WhiteBalanceRect, wbRect, true)
WRENLOX_RECT_PROPERTY(BlackBalanceRect, bbRect, false)
WRENLOX_RECT_PROPERTY(ExposureRect, aeRect, false)
#undef WRENLOX_RECT_PROPERTY

// --- Levels ---

HRESULT SimCamera::GetLevelRange(unsigned short low[4], unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRange))
        return E_NOTIMPL;
    if (!low || !high)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    std::copy(m_s.levelLow.begin(), m_s.levelLow.end(), low);
    std::copy(m_s.levelHigh.begin(), m_s.levelHigh.end(), high);
    return S_OK;
}

HRESULT SimCamera::SetLevelRange(const unsigned short low[4], const unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRange))
        return E_NOTIMPL;
    if (!low || !high)
        return E_POINTER;
    if (!ValidLevels(low, high))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    std::copy(low, low + 4, m_s.levelLow.begin());
    std::copy(high, high + 4, m_s.levelHigh.begin());
    // Levels given by the caller put the level mode back to 0, so an earlier mode from
    // SetLevelRangeV2 does not stay in force over them.
    m_s.levelMode = 0;
    return S_OK;
}

HRESULT SimCamera::LevelRangeAuto()
{
    if (!m_model.has(kModelFlagLevelRange))
        return E_NOTIMPL;
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable())
        return E_FAIL;
    // The levels follow from the next frame; wait for it so a read afterwards
    // sees them.
    m_feedback.requestLevels();
    // The wait is bounded at two seconds so that a stream delivering no frames cannot hold the
    // caller for good. A steady clock is used because changes to the system time would shift the
    // limit.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    while (m_feedback.levelsPending() && std::chrono::steady_clock::now() < until) {
        // The lock has to be released between checks; the stream needs it to bring the levels, and
        // holding it would make the wait run out. The request is looked at again only with the
        // lock held.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.lock();
    }
    return m_feedback.levelsPending() ? E_FAIL : S_OK;
}

// The outputs are optional one by one. The area reported is the exposure rectangle, so it changes
// with SetExposureRect and with the size.
HRESULT SimCamera::GetLevelRangeV2(unsigned short* mode, CameraRect* area, unsigned short low[4],
                                   unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRangeV2))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    if (mode)
        *mode = m_s.levelMode;
    if (area)
        *area = m_s.aeRect;
    if (low)
        std::copy(m_s.levelLow.begin(), m_s.levelLow.end(), low);
    if (high)
        std::copy(m_s.levelHigh.begin(), m_s.levelHigh.end(), high);
    return S_OK;
}

HRESULT SimCamera::SetLevelRangeV2(unsigned short mode, const CameraRect*, const unsigned short low[4],
                                   const unsigned short high[4])
{
    if (!m_model.has(kModelFlagLevelRangeV2))
        return E_NOTIMPL;
    if (mode != 0 && mode != 1 && mode != 2 && mode != 0xFFFE)
        return E_INVALIDARG;
    if (low && high && !ValidLevels(low, high))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // Levels are taken as a pair: with just one of the two arrays given, neither is checked nor
    // stored, and the call goes on to the mode alone.
    if (low && high) {
        std::copy(low, low + 4, m_s.levelLow.begin());
        std::copy(high, high + 4, m_s.levelHigh.begin());
    }
    // Mode 1 is a one-time request and not a lasting state. It asks for levels from a coming frame
    // and leaves 0 stored, so GetLevelRangeV2 does not report 1 after it. Unlike LevelRangeAuto,
    // this does not wait for the result.
    if (mode == 1) {
        m_feedback.requestLevels();
        m_s.levelMode = 0;
    } else {
        m_s.levelMode = mode;
    }
    return S_OK;
}

// --- Cooling, fan and heater ---

HRESULT SimCamera::GetTemperature(short* temperature)
{
    if (!m_model.has(kModelFlagGetTemperature))
        return E_NOTIMPL;
    if (!temperature)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    *temperature = m_thermal.tenths(m_s);
    return S_OK;
}

HRESULT SimCamera::GetTargetTemperature(short* temperature)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    return readSetting(temperature, &CameraSettings::targetTemperature);
}

HRESULT SimCamera::SetTargetTemperature(short temperature)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    if (!inRange<short>(temperature, -300, 400))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    // As with the option for the target, the thermal state is settled under the old target before
    // the new one is stored.
    m_thermal.update(m_s);
    m_s.targetTemperature = temperature;
    return S_OK;
}

HRESULT SimCamera::GetTecOn(int* on)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    return readSetting(on, &CameraSettings::tecOn);
}

HRESULT SimCamera::SetTecOn(int on)
{
    if (!m_model.has(kModelFlagTecOnOff))
        return E_NOTIMPL;
    std::lock_guard lock(m_mutex);
    // Settled before the switch, so the time up to now counts with the cooler in its old state.
    m_thermal.update(m_s);
    m_s.tecOn = on != 0;
    return S_OK;
}

HRESULT SimCamera::GetFanSpeed(unsigned short* speed)
{
    if (!m_model.has(kModelFlagFan))
        return E_NOTIMPL;
    return readSetting(speed, &CameraSettings::fanSpeed);
}

HRESULT SimCamera::SetFanSpeed(unsigned short speed)
{
    if (!m_model.has(kModelFlagFan))
        return E_NOTIMPL;
    if (speed > m_model.fanMaxSpeed)
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::fanSpeed, speed);
}

// A model without a fan reports 0 here, whatever its record holds, while GetFanSpeed and
// SetFanSpeed answer E_NOTIMPL.
int SimCamera::GetFanMaxSpeed()
{
    return m_model.has(kModelFlagFan) ? m_model.fanMaxSpeed : 0;
}

// --- Dark and flat field ---

HRESULT SimCamera::startFieldCapture(bool dark)
{
    std::lock_guard lock(m_mutex);
    // The stream is tested first, and the short circuit means that no capture is begun when there
    // are no frames to feed it.
    if (!m_thread.joinable() || !m_fields.startCapture(dark))
        return E_FAIL;
    return S_OK;
}

HRESULT SimCamera::CaptureDarkField() { return startFieldCapture(true); }
HRESULT SimCamera::CaptureFlatField() { return startFieldCapture(false); }

// The file is read before the lock is taken, so a slow disk does not hold up the stream or other
// callers. The size check must then come under the lock, as the window could have changed in the
// meantime.
HRESULT SimCamera::importField(const char16_t* path, bool dark)
{
    if (!path)
        return E_POINTER;
    FieldData field;
    // The result has three cases: negative for no file, 0 for a file that is not a valid field of
    // this kind, and above 0 for success.
    const int read = ReadFieldFile(PathFromUtf16(path), dark, field);
    if (read < 0)
        return kFileNotFound;
    if (read == 0)
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    int w = 0, h = 0;
    int channels = m_model.isMono() ? 1 : 3;
    // The window the field must fit: the delivered size before rotation.
    CameraSettings upright = m_s;
    // Changed on a copy, so the rotation in force is not touched. With a 1920 by 1080 picture
    // turned by 90 degrees, a field of 1920 by 1080 is the one that fits.
    upright.rotation = 0;
    DeliveredSize(m_model, upright, false, w, h);
    if (!field.fits(w, h, channels))
        return E_INVALIDARG;
    m_fields.install(dark, std::move(field), m_s);
    return S_OK;
}

HRESULT SimCamera::exportField(const char16_t* path, bool dark)
{
    if (!path)
        return E_POINTER;
    // The shared pointer keeps the field alive after the lock is released, even if it is discarded
    // or replaced meanwhile. The file can then be written without blocking the camera.
    std::shared_ptr<const FieldData> field;
    {
        std::lock_guard lock(m_mutex);
        field = m_fields.field(dark);
    }
    if (!field)
        return E_FAIL;
    return WriteFieldFile(PathFromUtf16(path), *field, dark) ? S_OK : E_FAIL;
}

HRESULT SimCamera::ImportDarkField(const char16_t* path) { return importField(path, true); }
HRESULT SimCamera::ExportDarkField(const char16_t* path) { return exportField(path, true); }
HRESULT SimCamera::ImportFlatField(const char16_t* path) { return importField(path, false); }
HRESULT SimCamera::ExportFlatField(const char16_t* path) { return exportField(path, false); }

// --- Trigger and input/output lines ---

HRESULT SimCamera::IoControl(unsigned line, unsigned type, int value, int* out)
{
    // The lines, guiding and serial calls all go through m_ports, which is used under this mutex
    // throughout. Calls that pass m_s work on the live settings and not on a copy.
    std::lock_guard lock(m_mutex);
    return m_ports.ioControl(m_s, line, type, value, out);
}

HRESULT SimCamera::GetTriggerTimeout(unsigned* percent, unsigned* extraMs, unsigned* minimumMs)
{
    if (!m_model.has(kModelFlagsTrigger))
        return E_NOTIMPL;
    if (!percent || !extraMs || !minimumMs)
        return E_POINTER;
    // The caller's figures suit the simulated readout; keep them.
    return S_OK;
}

HRESULT SimCamera::GetFramesPerTrigger(unsigned short* frames)
{
    if (!m_model.has(kModelFlagsTrigger))
        return E_NOTIMPL;
    return readSetting(frames, &CameraSettings::framesPerTrigger);
}

int SimCamera::NeedsSingleTriggers()
{
    return m_model.has(kModelFlagTriggerSingle) ? 1 : 0;
}

// --- Focus, speed and sampling ---

HRESULT SimCamera::GetFocusRange(FocusRange* range)
{
    if (!m_model.has(kModelFlagFocusMotor))
        return E_NOTIMPL;
    if (!range)
        return E_POINTER;
    // The focus entries are, in order: smallest position, greatest position, default position,
    // distance at the smallest, distance at the greatest. SetOption and GetOption rely on the same
    // order.
    range->greatest = m_model.focus[1];
    range->smallest = m_model.focus[0];
    range->step = 1;
    range->distanceAtGreatestUm = m_model.focus[4];
    range->distanceAtSmallestUm = m_model.focus[3];
    range->defaultPosition = m_model.focus[2];
    range->reserved = 0;
    return S_OK;
}

HRESULT SimCamera::GetSpeed(unsigned short* speed)
{
    return readSetting(speed, &CameraSettings::speed);
}

HRESULT SimCamera::SetSpeed(unsigned short speed)
{
    if (speed > m_model.maxSpeed)
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::speed, speed);
}

int SimCamera::GetMaxSpeed()
{
    return m_model.maxSpeed;
}

HRESULT SimCamera::GetSampleMode(int* mode)
{
    if (!m_model.has(kModelFlagBinSkip))
        return E_NOTIMPL;
    return readSetting(mode, &CameraSettings::sampleMode);
}

HRESULT SimCamera::SetSampleMode(int mode)
{
    if (!m_model.has(kModelFlagBinSkip))
        return E_NOTIMPL;
    if (!inRange(mode, 0, 1))
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::sampleMode, mode);
}

// --- Service ---

HRESULT SimCamera::ExportSettings(const char16_t* path)
{
    if (!path)
        return E_POINTER;
    // The settings are copied under the lock and turned into text and written after it, so the
    // file shows one moment and the disk does not block the camera.
    CameraSettings copy;
    {
        std::lock_guard lock(m_mutex);
        copy = m_s;
        // A path of exactly "*" means the camera's own memory and not a file; a longer name that
        // begins with a star is treated as a path. A model without that memory gives E_FAIL.
        if (path[0] == u'*' && path[1] == 0) {
            if (!m_model.settingsMemory)
                return E_FAIL;
            m_presets.storeInMemory(copy);
            return S_OK;
        }
    }
    const auto file = PathFromUtf16(path);
    if (file.empty())
        return E_INVALIDARG;
    auto ext = file.extension().string();
    // The extension is compared in lower case, so .JSON works like .json; anything else, or no
    // extension, gives the INI form. The parameter is unsigned char because std::tolower is
    // undefined for negative values, which a plain char can hold.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const std::string text = ext == ".json" ? SettingsToJson(m_model, copy) : SettingsToIni(m_model, copy);
    return WriteFileAtomically(file, text.data(), text.size()) ? S_OK : E_FAIL;
}

HRESULT SimCamera::ReadBytes(unsigned offset, void* buffer, unsigned length)
{
    if (!m_model.settingsMemory)
        return E_FAIL;
    std::lock_guard lock(m_mutex);
    return m_presets.readMemory(offset, buffer, length);
}

// Direction 0 writes and 1 reads. The buffer may be null just when the length is 0, and a call is
// limited to 4096 bytes.
HRESULT SimCamera::VendorRequest(int, unsigned char request, int direction, unsigned short value,
                                 unsigned short index, void* buffer, unsigned length, unsigned* transferred)
{
    if (direction != 0 && direction != 1)
        return E_INVALIDARG;
    if (length > 4096 || (length && !buffer))
        return E_INVALIDARG;
    auto* bytes = static_cast<unsigned char*>(buffer);
    // Request, value and index together name one stored block, so a write is read back only with
    // the same three. A second write under them replaces the first, length included.
    const auto key = std::make_tuple(request, value, index);
    std::lock_guard lock(m_mutex);
    // The count starts as the full length and is lowered just when a stored block is shorter: 4
    // bytes stored and 16 asked for gives 4 transferred, and the rest of the buffer is left as it
    // was.
    unsigned count = length;
    if (direction == 0) {
        m_vendorData[key].assign(bytes, bytes + length);
    } else if (const auto stored = m_vendorData.find(key); stored != m_vendorData.end()) {
        // What was written under these three comes back, as much as the buffer holds.
        count = std::min<unsigned>(length, unsigned(stored->second.size()));
        std::copy_n(stored->second.begin(), count, bytes);
    } else {
        // The simulated firmware answers with a pattern made of the request.
        for (unsigned i = 0; i < length; ++i)
            bytes[i] = (unsigned char)(request + value + index + i);
    }
    if (transferred)
        *transferred = count;
    return S_OK;
}

HRESULT SimCamera::SetAdOffset(short offset)
{
    // The value -32768 is a special case that stores 0. It lies outside the normal range of -255
    // to 255, so it is let through by name.
    if (offset != -32768 && !inRange<short>(offset, -255, 255))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.adOffset = offset == -32768 ? 0 : offset;
    return S_OK;
}

// --- Companion interfaces ---

HRESULT SimCamera::GetModeExposureTime(int mode, unsigned* us)
{
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    if (!us)
        return E_POINTER;
    // The mode is used directly as an index into the two exposure slots, which is why values other
    // than 0 and 1 are refused above.
    std::lock_guard lock(m_mutex);
    *us = m_s.exposureUs[mode];
    return S_OK;
}

HRESULT SimCamera::SetModeExposureTime(int mode, unsigned us)
{
    if (mode != 0 && mode != 1)
        return E_INVALIDARG;
    if (!inRange(us, m_model.exposureMin, m_model.exposureMax))
        return E_INVALIDARG;
    std::lock_guard lock(m_mutex);
    m_s.exposureUs[mode] = us;
    return S_OK;
}

HRESULT SimCamera::SetHistogramCallback(HistogramCallback callback, void* context, int flags)
{
    // Flags of 0 clear the registration, context included, even if a callback is passed. Other
    // values all mean the same here, as the flags themselves are not kept.
    return setCallback(m_histogram, m_histogramContext, flags ? callback : nullptr, flags ? context : nullptr);
}

int SimCamera::GetPresetCount()
{
    std::lock_guard lock(m_mutex);
    return m_presets.count();
}

HRESULT SimCamera::GetPresetModelName(char16_t name[64])
{
    if (!name)
        return E_POINTER;
    // All 64 units are cleared and at most 63 copied, so the name ends in a zero even when it has
    // to be cut short.
    std::fill(name, name + 64, u'\0');
    const auto& n = m_model.name16;
    std::copy(n.begin(), n.begin() + std::min<std::size_t>(n.size(), 63), name);
    return S_OK;
}

HRESULT SimCamera::GetPreset(unsigned index, void* record)
{
    std::lock_guard lock(m_mutex);
    return m_presets.copy(index, record);
}

HRESULT SimCamera::SavePreset(const char16_t* name)
{
    std::lock_guard lock(m_mutex);
    return m_presets.save(name, m_s);
}

HRESULT SimCamera::LoadPreset(int index)
{
    std::lock_guard lock(m_mutex);
    int oldW = 0, oldH = 0;
    DeliveredSize(m_model, m_s, false, oldW, oldH);
    if (index == -1) {
        // The trigger mode is carried across the reset, so going back to factory settings does not
        // switch a triggered camera to free running or the other way round.
        const int trigger = m_s.triggerMode;
        m_s.resetToFactory(m_model);
        m_s.triggerMode = trigger;
        sizeMayHaveChanged(oldW, oldH);
        return S_OK;
    }
    if (index < 0)
        return E_INVALIDARG;
    return m_presets.load(unsigned(index), m_model, m_s);
}

HRESULT SimCamera::OverwritePreset(unsigned index)
{
    std::lock_guard lock(m_mutex);
    return m_presets.overwrite(index, m_s);
}

HRESULT SimCamera::SetPresets(const void* records, unsigned count)
{
    std::lock_guard lock(m_mutex);
    return m_presets.replaceAll(records, count);
}

int SimCamera::GetStillResolutionCount()
{
    return int(m_model.stills.size());
}

HRESULT SimCamera::GetStillResolution(unsigned* index)
{
    return readSetting(index, &CameraSettings::stillResolution);
}

HRESULT SimCamera::SetStillResolution(unsigned index)
{
    if (index >= m_model.stills.size())
        return E_INVALIDARG;
    return writeSetting(&CameraSettings::stillResolution, index);
}

HRESULT SimCamera::GetStillResolutionSize(unsigned index, int* width, int* height)
{
    return SizeAt(m_model.stills, index, width, height);
}

HRESULT SimCamera::GetStillSize(int* width, int* height)
{
    if (!width || !height)
        return E_POINTER;
    std::lock_guard lock(m_mutex);
    // The true asks for the size of a still picture where the other calls here pass false for
    // video. It follows the settings, so it can differ from the listed size that
    // GetStillResolutionSize gives.
    DeliveredSize(m_model, m_s, true, *width, *height);
    return S_OK;
}

HRESULT SimCamera::GetRevisionDate(char date[64])
{
    if (!date)
        return E_POINTER;
    // strncpy leaves out the terminator when the source fills its limit. Clearing 64 bytes and
    // copying at most 63 keeps the last one zero.
    std::memset(date, 0, 64);
    std::strncpy(date, m_model.revision.c_str(), 63);
    return S_OK;
}

HRESULT SimCamera::GetSerialNumber(char serial[32])
{
    if (!serial)
        return E_POINTER;
    std::memset(serial, 0, 32);
    // The serial number is the 32-bit FNV-1a hash of the camera's id, so the same id gives the
    // same number on each call and in each run. The multiplication is meant to wrap, which
    // unsigned arithmetic allows. The cast to uint8_t keeps the result the same whether char is
    // signed or not.
    unsigned hash = 2166136261u;
    for (char c : m_id)
        hash = (hash ^ unsigned(std::uint8_t(c))) * 16777619u;
    // The text is WX and eight hexadecimal digits, ten characters in all, well within the 32
    // bytes.
    std::snprintf(serial, 32, "WX%08X", hash);
    return S_OK;
}

HRESULT SimCamera::St4Pulse(int direction, int milliseconds)
{
    std::lock_guard lock(m_mutex);
    return m_ports.guidePulse(direction, milliseconds);
}

int SimCamera::St4IsIdle()
{
    std::lock_guard lock(m_mutex);
    return m_ports.guideIdle() ? 1 : 0;
}

int SimCamera::UartWrite(const unsigned char* data, int length)
{
    std::lock_guard lock(m_mutex);
    return m_ports.serialWrite(m_s, data, length);
}

int SimCamera::UartRead(unsigned char* buffer, int length)
{
    std::lock_guard lock(m_mutex);
    return m_ports.serialRead(m_s, buffer, length);
}

} // namespace wrenlox
