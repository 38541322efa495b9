// Capturing a frame of the live window: the grab with its cut to the selection,
// the capture metadata, what a capture takes along, and the capture command with
// its enabling.

#include "view/ScopeFrame.h"

#include "core/BrandInfo.h"
#include "core/LiveGeometry.h"
#include "core/Magnifications.h"
#include "core/ProgramSettings.h"
#include "dialogs/SaveAsDialog.h"
#include "dialogs/SaveDlg.h"
#include "libs/camsdk/CameraDevice.h"
#include "libs/camsdk/CameraModel.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageMetadata.h"
#include "libs/tessaro/Tessaro.h"
#include "libs/velcor/velcor.h"
#include "measure/objects/LayerSet.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "platform/ProfileStore.h"
#include "ui/LibraryImage.h"
#include "ui/MetadataConversion.h"
#include "view/CaptureRules.h"
#include "view/ImageSave.h"
#include "view/LiveNotifier.h"
#include "view/LiveViewPart.h"
#include "view/LiveWindowServices.h"
#include "imagefiles/MetadataDefs.h"
#include "imagefiles/fits/FitsWriter.h"
#include "view/SaveServices.h"
#include "view/ViewServices.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewGrid.h"
#include "view/ViewSaveCommands.h"
#include "view/VideoFrame.h"
#include "view/ViewSelection.h"

#include <QByteArray>
#include <QDateTime>
#include <QProcess>

#include <atomic>

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// Profile section from which the capture code reads CaptureDPI, CaptureWithMeasurement,
// CaptureWithGrid and FitsStretch.
const QString kScopeFrameCaptureSettings = QStringLiteral("Settings");

// Gives null for a null frame and for a frame of another class, so callers test the result before
// they ask for a handle or an interface.
CVideoFrame* ScopeFrameCaptureVideoFrameOf(CScopeFrame* frame)
{
    return qobject_cast<CVideoFrame*>(frame);
}

const CVideoFrame* ScopeFrameCaptureVideoFrameOf(const CScopeFrame* frame)
{
    return qobject_cast<const CVideoFrame*>(frame);
}

bool FieldEnabled(const char* key)
{
    return IsMetadataFieldEnabled(QString::fromLatin1(key));
}

// The array reference lets the compiler supply the size of the field, so the limit passed on
// cannot drift from the declaration. A plain pointer does not bind here; such fields go to
// CopyMetadataText with an explicit size.
template <std::size_t N>
void CopyText(char (&field)[N], const QByteArray& utf8)
{
    CopyMetadataText(field, N, utf8.constData());
}

template <std::size_t N>
void CopyText(char (&field)[N], const QString& text)
{
    // The limit counts UTF-8 bytes, not characters, so text outside ASCII uses up a field sooner.
    // The temporary byte array lives until the call has ended.
    CopyText(field, text.toUtf8());
}

// "%.1f" with the point as decimal separator in every locale: FITS and EXIF
// readers parse these texts.
QByteArray OneDecimal(double value)
{
    return QByteArray::number(value, 'f', 1);
}

// The cut rectangle's rows copied into a new image of its size.
PackedDib* CutRows(const PackedDib* image, const QRect& cut)
{
    // Builds the cut in three steps: a header with the new size, an allocation for header, colour
    // table and rows, then a row by row copy. The source image is only read, and the caller owns
    // the result. The rectangle must lie inside the image, since nothing here checks it;
    // GrabLiveFrame compares its right and bottom edges first.
    const int bits = image->biBitCount;
    const int bytesPerPixel = DibStorageBits(bits) / 8;
    const std::size_t sourceStride = DibStride(image);
    BITMAPINFOHEADER header = *image;
    header.biWidth = cut.width();
    header.biHeight = cut.height();
    // Computed from the changed header, because row padding depends on the width: the stride of
    // the cut differs from that of the source, and the two must not be mixed in the copy below.
    const std::size_t stride = DibStride(&header);
    header.biSizeImage = std::uint32_t(stride * std::size_t(cut.height()));
    const std::size_t offset = DibPixelOffset(image);
    PackedDib* result = DibAllocate(offset + stride * std::size_t(cut.height()));
    if (!result)
        return nullptr;
    // Copies everything before the pixels, so a colour table comes along. It also brings the old
    // size, which is why the new header is written over it afterwards.
    std::memcpy(result, image, offset);
    *result = header;
    const auto* source = reinterpret_cast<const std::uint8_t*>(image) + offset;
    auto* target = reinterpret_cast<std::uint8_t*>(result) + offset;
    const int height = image->biHeight;
    for (int y = 0; y < cut.height(); ++y) {
        // Rows are stored bottom-up in both images.
        const int sourceRow = height - 1 - (cut.top() + y);
        // The cut counts rows from the top, storage from the bottom. In an image 100 rows high
        // with a cut at top 10 and height 20, y = 0 reads stored row 89 and writes row 19; y = 19
        // reads row 70 and writes row 0.
        const int targetRow = cut.height() - 1 - y;
        std::memcpy(target + std::size_t(targetRow) * stride,
                    source + std::size_t(sourceRow) * sourceStride + std::size_t(cut.left()) * bytesPerPixel,
                    std::size_t(cut.width()) * bytesPerPixel);
    }
    return result;
}

// Asks the main window's live part for the chosen format. A null frame, an empty entry or a value
// outside 0 to 2 all fall back to 0 (RGB24), so callers can pass the result on unchecked.
int CaptureFormatOf(const CScopeFrame* frame)
{
    if (!frame)
        return 0;
    const LiveWindowServices& live = frame->LiveServices();
    const int format = live.captureFormat ? live.captureFormat(frame) : 0;
    return format >= 0 && format <= 2 ? format : 0;
}

// False for a null frame or when the live part supplies no such entry; the capture then takes the
// ordinary grab of the running picture.
bool UsesStillRoad(const CScopeFrame* frame)
{
    if (!frame)
        return false;
    const LiveWindowServices& live = frame->LiveServices();
    return live.usesStillRoad && live.usesStillRoad(frame);
}

// Kind 1: resolution index, pixel size and binning.
void FillSdkCameraSize(camsdk::ICameraDevice* camera, ImageMetadata* meta, bool still, int liveBinning)
{
    // Both fields of a pair must be enabled, because the metadata is filled for both axes
    // together. With neither pair wanted the camera is not asked at all.
    const bool binning = FieldEnabled("xbinning") && FieldEnabled("ybinning");
    const bool pixelSize = FieldEnabled("xpixsz") && FieldEnabled("ypixsz");
    if (!binning && !pixelSize)
        return;
    unsigned index = 0;
    bool haveIndex = false;
    // Pixel size and binning depend on the resolution index. A still has its own index where the
    // camera lists still resolutions; without such a list the preview's index serves, but only for
    // a camera that reports itself ISP capable. If no index is found, the metadata stays as it
    // was.
    if (still) {
        void* interface = nullptr;
        if (camera->QueryInterface(camsdk::kIidCameraStillResolution, &interface) >= 0 && interface) {
            auto* stills = static_cast<camsdk::ICameraStillResolution*>(interface);
            if (stills->GetStillResolutionCount() != 0)
                haveIndex = stills->GetStillResolution(&index) >= 0;
            else if (camera->IsIspCapable())
                haveIndex = camera->GetResolutionIndex(&index) >= 0;
            // QueryInterface handed out a counted reference, which must be given back once on this
            // path, whichever branch found the index.
            stills->Release();
        }
    } else {
        haveIndex = camera->GetResolutionIndex(&index) >= 0;
    }
    if (!haveIndex)
        return;
    if (pixelSize) {
        float x = 0.0f, y = 0.0f;
        if (camera->GetPixelSize(index, &x, &y) >= 0) {
            meta->pixelWidth = x;
            meta->pixelHeight = y;
        }
    }
    if (binning) {
        // Index 0 counts as unbinned. For the others a ratio of 2:1 gives 2, while 3:2 is not a
        // whole number and leaves the earlier value in place.
        if (index == 0) {
            meta->binning = 1;
        } else {
            int first = 0, second = 0;
            if (camera->GetResolutionRatio(index, &first, &second) >= 0 && first > 0 && second > 0 &&
                first % second == 0)
                meta->binning = first / second;
        }
        // Binning of the live picture comes on top of that of the resolution: a 2:1 resolution
        // with a live binning of 2 is recorded as 4.
        meta->binning *= liveBinning;
    }
}

// Fills what the camera SDK can tell. Values that came with the grabbed frame go before those
// asked of the camera now, since the settings may have changed after the exposure. Each query that
// fails leaves its field untouched.
void FillSdkCamera(const CVideoFrame* frame, ImageMetadata* meta, const FrameInfoValues& info, bool still)
{
    auto* camera = static_cast<camsdk::ICameraDevice*>(frame->GetCaptureInterface());
    const auto* model = static_cast<const camsdk::CameraModel*>(frame->Model());
    if (!camera)
        return;
    const std::uint64_t flags = model ? model->flags : 0;
    int grey = 0;
    // The model's flag settles it without a call; only a camera not marked as mono is asked
    // whether it currently delivers grey.
    if ((flags & camsdk::kModelFlagMono) || (camera->GetChrome(&grey) >= 0 && grey != 0))
        meta->monoSwitch = 1;
    if (FieldEnabled("model") && model && model->name)
        CopyText(meta->cameraModel, QString::fromUtf16(model->name));
    if (FieldEnabled("sn")) {
        void* interface = nullptr;
        if (camera->QueryInterface(camsdk::kIidCameraSerial, &interface) >= 0 && interface) {
            auto* serial = static_cast<camsdk::ICameraSerial*>(interface);
            char text[32] = {};
            if (serial->GetSerialNumber(text) >= 0) {
                // Ends the text inside the buffer even if the camera filled all 32 bytes, because
                // the QByteArray made from it reads up to the terminator.
                text[31] = '\0';
                CopyText(meta->serialNumber, QByteArray(text));
            }
            serial->Release();
        }
    }
    if (FieldEnabled("exptime")) {
        unsigned us = info.exposureUs;
        if (info.hasExposure || camera->GetExposureTime(&us) >= 0) {
            // Kept as a fraction of a second: 20000 microseconds become 20000/1000000, that is
            // 0.02 s. WriteCaptureFits divides the two again.
            meta->exposureNumerator = std::int32_t(us);
            meta->exposureDenominator = 1000000;
        }
    }
    if (FieldEnabled("gain")) {
        unsigned short gain = info.gain;
        if (info.hasGain || camera->GetGain(&gain) >= 0)
            meta->gain = gain;
    }
    FillSdkCameraSize(camera, meta, still, GeometryOf(frame).binning);
}

// Model and serial number come from the device record and need no connection. Exposure, gain and
// grey need both the SDK's entry points and an open camera, and are left alone without them.
void FillNetworkCamera(const CVideoFrame* frame, ImageMetadata* meta)
{
    const camsdk::NetDeviceInfo& device = frame->NetDevice();
    // The length is bounded by the array, so a name that fills it without a terminator is still
    // read only up to its end.
    if (FieldEnabled("model"))
        CopyText(meta->cameraModel, QByteArray(device.model, qstrnlen(device.model, sizeof device.model)));
    if (FieldEnabled("sn"))
        CopyText(meta->serialNumber, QByteArray(device.serial, qstrnlen(device.serial, sizeof device.serial)));
    const QuorbelEntryPoints* sdk = frame->LiveServices().networkSdk;
    auto* camera = static_cast<QuorbelCamera*>(frame->GetCaptureInterface());
    if (!sdk || !camera)
        return;
    int value = 0;
    if (FieldEnabled("exptime") && sdk->get_Para && sdk->get_Para(camera, 1, &value) >= 0) {
        meta->exposureNumerator = value;
        meta->exposureDenominator = 1000000;
    }
    if (FieldEnabled("gain") && sdk->get_Para && sdk->get_Para(camera, 2, &value) >= 0)
        meta->gain = value;
    int grey = 0;
    // The device record decides how grey is found out: for a fixed parameter the chrome query is
    // used, otherwise the parameter's current value. If neither entry point exists, grey stays 0
    // and the mono switch is not set.
    if (device.params[38].fixed != 0) {
        if (sdk->get_Chrome)
            sdk->get_Chrome(camera, &grey);
    } else if (sdk->get_Para) {
        sdk->get_Para(camera, 38, &grey);
    }
    if (grey != 0)
        meta->monoSwitch = 1;
}

// Which values can be read depends on the bridge behind the camera, so each query is tied to its
// sub kind and, for some, to a bridge version. All queries share one variable, which is used only
// after the query just made has succeeded.
void FillVideoClassCamera(const CScopeFrame* frame, HVELCOR handle, ImageMetadata* meta)
{
    if (FieldEnabled("model"))
        CopyText(meta->cameraModel, frame->SourceDisplayName());
    const int subKind = frame->SourceSubKind();
    std::int32_t value = 0;
    if (FieldEnabled("sn") && subKind == VELCOR_BRIDGE_HIS && frame->BridgeVersion() > 10 &&
        velcor_get_his(handle, 39, &value) >= 0 && value != 0)
        CopyText(meta->serialNumber, QByteArray::number(std::uint32_t(value), 16).toUpper().rightJustified(8, '0'));
    if (FieldEnabled("exptime")) {
        bool known = false;
        if (subKind == VELCOR_BRIDGE_FBS)
            known = velcor_get_fbs(handle, 12, &value) >= 0;
        else if (subKind == VELCOR_BRIDGE_HIS && frame->BridgeVersion() != 0)
            known = velcor_get_his(handle, 17, &value) >= 0;
        else if (subKind == VELCOR_BRIDGE_SAM)
            known = velcor_get_sam(handle, 6, &value) >= 0;
        if (known) {
            meta->exposureNumerator = value;
            // The bridges' value is stored over 1000, not over 1000000 as for the other two camera
            // kinds: 250 stands for 0.25 s.
            meta->exposureDenominator = 1000;
        }
        // The DirectShow exposure control of plain video-class cameras is not
        // reached on this platform: the field keeps its value.
    }
    if (FieldEnabled("gain") && subKind == VELCOR_BRIDGE_SAM && velcor_get_sam(handle, 5, &value) >= 0)
        meta->gain = value;
    bool grey = false;
    if (subKind == VELCOR_BRIDGE_FBS)
        grey = velcor_get_fbs(handle, 1, &value) >= 0 && value == 1;
    else
        grey = velcor_get_chrome(handle) != 0;
    if (grey)
        meta->monoSwitch = 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Metadata

void FillCaptureMetadata(CScopeFrame* frame, ImageMetadata* meta, const VelcorFrameInfo* info, bool still)
{
    // Without metadata to fill, or for a frame that is no video frame, nothing is changed. The
    // general fields come first, then those of the telescope file types, then those of the camera
    // according to the kind of source.
    const CVideoFrame* video = ScopeFrameCaptureVideoFrameOf(frame);
    if (!meta || !video)
        return;
    const FrameInfoValues values = ReadFrameInfo(info);
    if (!frame->Offers().saveTypes.telescopeFiles)
        meta->imageIdSwitch = FieldEnabled("imageid") ? 1 : 0;
    if (values.hasTime) {
        // The 64-bit time is split over two 32-bit fields: 0x100000002 gives low 2 and high 1.
        meta->timeStampLow = std::uint32_t(values.timestamp & 0xFFFFFFFFu);
        meta->timeStampHigh = std::uint32_t(values.timestamp >> 32);
        meta->sequenceNumber = values.sequence;
    }
    // The clock is read once, so that both date fields of one capture carry the same second.
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1();
    if (FieldEnabled("datetimeorg"))
        CopyText(meta->dateTimeOriginal, now);
    if (FieldEnabled("datetimedig"))
        CopyText(meta->dateTimeDigitized, now);

    const SaveServices& services = SaveServicesTable();
    {
        // The four texts the user enters differ only in key and target, so one loop serves them.
        // The size stands beside the pointer because the array's length is lost once it is a char
        // pointer.
        const struct
        {
            const char* key;
            char* field;
            std::size_t size;
        } texts[] = {{"copyright", meta->copyright, sizeof meta->copyright},
                     {"observer", meta->observer, sizeof meta->observer},
                     {"comment", meta->comment, sizeof meta->comment},
                     {"description", meta->description, sizeof meta->description}};
        for (const auto& text : texts) {
            if (!FieldEnabled(text.key))
                continue;
            const QString value = MetadataFieldText(QString::fromLatin1(text.key));
            // An empty entry does not overwrite what the field already holds.
            if (!value.isEmpty())
                CopyMetadataText(text.field, text.size, value.toUtf8().constData());
        }
    }

    const int kind = frame->SourceKind();
    if (frame->Offers().saveTypes.telescopeFiles) {
        if (FieldEnabled("object") && services.captureObjectName) {
            const QString object = services.captureObjectName();
            if (!object.isEmpty())
                CopyText(meta->objectName, object);
        }
        if (FieldEnabled("imagetype") && services.captureImageType)
            CopyText(meta->imageType, services.captureImageType());
        // The cast to the SDK's camera type holds only for a source of the SDK kind, so the
        // pointer is not used before the kind has been checked below.
        auto* camera = static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface());
        const auto* model = static_cast<const camsdk::CameraModel*>(video->Model());
        if (kind == VELCOR_KIND_CAMERA_SDK && camera && model) {
            short temperature = 0;
            // The camera reports tenths of a degree: -105 is written as -10.5. It is asked only if
            // its model has the matching flag, for the sensor's temperature as for the target.
            if (FieldEnabled("ccdtemp") && (model->flags & camsdk::kModelFlagGetTemperature) &&
                camera->GetTemperature(&temperature) >= 0)
                CopyText(meta->sensorTemperature, OneDecimal(temperature / 10.0));
            int target = 0;
            if (FieldEnabled("settemp") && (model->flags & camsdk::kModelFlagTecOnOff) &&
                camera->GetOption(camsdk::kOptionTargetTemperature, &target) >= 0)
                CopyText(meta->setTemperature, OneDecimal(target / 10.0));
        }
    }

    // A position needs both numbers, so one disabled or unreadable coordinate leaves both fields
    // alone. They are stored as millionths of a degree: 48.5 becomes 48500000.
    if (FieldEnabled("latitude") && FieldEnabled("longitude")) {
        double latitude = 0.0, longitude = 0.0;
        if (MetadataFieldNumber(QStringLiteral("latitude"), true, latitude) &&
            MetadataFieldNumber(QStringLiteral("longitude"), false, longitude)) {
            meta->latitude = std::int32_t(latitude * 1000000.0);
            meta->longitude = std::int32_t(longitude * 1000000.0);
        }
    }

    // Chosen by the source kind, because the capture interface is an untyped pointer whose real
    // type follows from it. For another kind the camera's fields stay as they were.
    if (kind == VELCOR_KIND_VIDEO_CLASS)
        FillVideoClassCamera(frame, video->CaptureHandle(), meta);
    else if (kind == VELCOR_KIND_CAMERA_SDK)
        FillSdkCamera(video, meta, values, still);
    else if (kind == VELCOR_KIND_NETWORK)
        FillNetworkCamera(video, meta);
}

// ---------------------------------------------------------------------------
// Grab

namespace {

// The default region preset of the resolution a still of a camera of the SDK is
// taken at, in still pixels; null when the still has the preview's resolution (the
// camera applies the region to that itself) or the resolution has no default.
QRect StillDefaultRegion(const CVideoFrame* video)
{
    // Each test that fails returns a null rectangle, which GrabLiveFrame passes on as no region.
    if (!video || video->SourceKind() != VELCOR_KIND_CAMERA_SDK || !video->LiveServices().defaultRois)
        return {};
    const auto& defaultRois = video->LiveServices().defaultRois;
    auto* camera = static_cast<camsdk::ICameraDevice*>(video->GetCaptureInterface());
    const auto* model = static_cast<const camsdk::CameraModel*>(video->Model());
    if (!camera || !model)
        return {};
    void* interface = nullptr;
    if (camera->QueryInterface(camsdk::kIidCameraStillResolution, &interface) < 0 || !interface)
        return {};
    auto* stills = static_cast<camsdk::ICameraStillResolution*>(interface);
    unsigned still = 0;
    // The index is valid only if the camera has still resolutions and told the chosen one;
    // otherwise the preview's resolution applies and there is nothing to cut here.
    const bool ownStills = stills->GetStillResolutionCount() > 0 && stills->GetStillResolution(&still) >= 0;
    stills->Release();
    unsigned preview = 0;
    if (!ownStills || camera->GetResolutionIndex(&preview) < 0 || still == preview)
        return {};
    // One region for each preview resolution; the presets go by that index.
    const unsigned count = std::min<unsigned>(model->previewCount, unsigned(camsdk::kMaxResolutions));
    // The table is indexed by the still's resolution, so the index is checked against the smaller
    // of the model's count and the table limit before the table is even asked for.
    const VelcorRect* rois = still < count ? defaultRois(model) : nullptr;
    if (!rois)
        return {};
    const VelcorRect& roi = rois[still];
    // All four edges 0 (a default of the whole frame) cuts nothing.
    if (roi.right <= roi.left || roi.bottom <= roi.top)
        return {};
    // The right and bottom edges lie just outside the region, so width is a plain difference: left
    // 100 and right 900 give 800 columns.
    return QRect(roi.left, roi.top, roi.right - roi.left, roi.bottom - roi.top);
}

} // namespace

// Works out the size and the cut, lets the library fill a buffer, completes header and metadata,
// and cuts the rows at the end if that is still needed. Null means no open source, no size, no
// usable rectangle, no memory or a failed grab; the handle frees the buffer on those paths.
// Metadata is filled only after a successful grab.
PackedDib* CScopeFrame::GrabLiveFrame(bool still, int format, ImageMetadata* meta, void* /*unused*/, bool cut)
{
    const LiveGeometry& geometry = GeometryOf(this);
    CVideoFrame* video = ScopeFrameCaptureVideoFrameOf(this);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    if (!handle)
        return nullptr;
    // A still may be larger than the running picture, so it has its own size. The selection,
    // however, is made on the running picture, which is why CaptureCutRect gets both sizes.
    const int w = still ? geometry.stillWidth : geometry.ImageWidth();
    const int h = still ? geometry.stillHeight : geometry.ImageHeight();
    if (w <= 0 || h <= 0)
        return nullptr;
    QRect selection;
    if (cut && m_view)
        selection = m_view->Selection().PixelRect();
    const QRect region = still ? StillDefaultRegion(video) : QRect();
    const QRect rect =
        CaptureCutRect(cut, format, selection, geometry.ImageWidth(), geometry.ImageHeight(), still, w, h, region);
    if (rect.isNull())
        return nullptr;

    const int bits = format == VELCOR_FORMAT_RGB48 ? 48 : 24;
    // The size must fit what the library writes for this format. A still of a picture turned by a
    // quarter is sized separately, since swapped sides change the padding of the rows.
    const std::size_t bytes = CaptureBufferBytes(w, h, bits, still && geometry.RotatedQuarter());
    DibHandle buffer(DibAllocate(sizeof(BITMAPINFOHEADER) + bytes));
    if (!buffer)
        return nullptr;
    VelcorFrameInfo info{};
    // The rectangle is passed as four margins, not as a position and size. With w = 1920, left 100
    // and width 800 the right margin is 1920 - 900 = 1020.
    if (velcor_grab(handle, buffer.get(), &info, std::uint32_t(bytes), format, still ? 1 : 0, rect.left(), rect.top(),
                    w - (rect.left() + rect.width()), h - (rect.top() + rect.height())) < 0)
        return nullptr;
    const int dpi = AppProfile().GetInt(kScopeFrameCaptureSettings, QStringLiteral("CaptureDPI"), 0);
    buffer->biXPelsPerMeter = dpi;
    buffer->biYPelsPerMeter = dpi;
    if (meta)
        FillCaptureMetadata(this, meta, &info, still);
    // The library grabs the whole frame; the cut is the program's.
    if (rect == QRect(0, 0, buffer->biWidth, std::abs(buffer->biHeight)) ||
        format == VELCOR_FORMAT_RAW)
        return buffer.release();
    // QRect's right and bottom name the last pixel inside, so a cut 800 wide from column 0 has
    // right 799 and fits a width of 800. If the delivered image is too small for the cut, it is
    // returned whole rather than read past its rows.
    if (rect.right() >= buffer->biWidth || rect.bottom() >= std::abs(buffer->biHeight))
        return buffer.release();
    return CutRows(buffer.get(), rect);
}

// ---------------------------------------------------------------------------
// Overlays, snapshot and the command

void CScopeFrame::ApplyCaptureOverlays(PackedDib** dib, QByteArray* msm, bool still)
{
    // May replace the image: the old one is then freed and the pointer set to the new one. Callers
    // therefore release their handle before the call and take the pointer back afterwards.
    const LiveGeometry& geometry = GeometryOf(this);
    if (!dib || !*dib || !m_view)
        return;
    if (!still && m_offers.measures) {
        const LayerSet& layers = m_view->Document()->Layers();
        // Setting 0 draws the measurements into the pixels, 1 (the default) hands them over as a
        // data block, and other values do neither. Stills get neither, and an image of high depth
        // is not drawn into.
        const int mode = AppProfile().GetInt(kScopeFrameCaptureSettings, QStringLiteral("CaptureWithMeasurement"), 1);
        const bool objects = LayerSetCountShapes(&layers) > 0;
        if (mode == 0 && !DibIsHighDepth((*dib)->biBitCount) && objects) {
            ViewSaveCommands& save = m_view->Commands().Save();
            if (const std::optional<ExportOptions> options = save.AskExportOptions(*dib)) {
                if (DibHandle burnt = save.RenderForExport(*dib, *options)) {
                    // The old image is freed only once the new one exists, so a cancelled options
                    // dialog or a failed rendering leaves the capture as it was.
                    DibFree(*dib);
                    *dib = burnt.release();
                }
            }
        } else if (mode == 1 && msm && objects && LayerSetHasContent(&layers)) {
            QByteArray block(qsizetype(LayerSetGetMsmSize(&layers)) + 1024, '\0');
            // The layers write straight into the block, which was allocated beforehand from the
            // size they report plus 1024 bytes. After a failure the block is emptied, so that no
            // half-written data travels with the image.
            if (LayerSetWriteMsm(&layers, block.data()))
                *msm = std::move(block);
            else
                msm->clear();
        }
    }
    const int style = m_view->Grid().GridStyle();
    const auto burn = ViewServicesTable().burnGridLines;
    // The grid is drawn after the measurements and so into the replaced image, if there is one. It
    // is off by default and needs a grid style from 1 to 3.
    if (burn && style >= 1 && style <= 3 && AppProfile().GetInt(kScopeFrameCaptureSettings, QStringLiteral("CaptureWithGrid"), 0) != 0) {
        const LiveFrameRatio pair = still ? geometry.StillFrameRatio() : geometry.FrameRatio();
        burn(m_view, *dib, pair.first, pair.second);
    }
}

// Grabs with the cut to the selection, then parts by format: RAW goes to a file at once and gets
// no overlays, while the RGB formats get them and open in a new window. A failed grab ends the
// command without a message.
void CScopeFrame::SnapLiveFrame(bool still)
{
    const LiveGeometry& geometry = GeometryOf(this);
    ImageMetadata meta;
    ClearImageMetadata(meta);
    const int format = CaptureFormatOf(this);
    DibHandle image(GrabLiveFrame(still, format, &meta, nullptr, true));
    if (!image)
        return;
    if (format == VELCOR_FORMAT_RAW) {
        bool saved = false;
        if (m_offers.saveTypes.telescopeFiles) {
            SaveFitsWithDialog(image.get(), &meta, true, QString(), this);
            return; // it reports its own failures
        } else {
            ImageFileInfo record;
            ClearImageFileInfo(record);
            MetadataToFileInfoWithFits(&record, &meta);
            QString path;
            // A cancelled dialog is no failure, so it leaves before the message below.
            if (!RunSaveAsDialog(m_offers.saveTypes, image.get(), path, record, this))
                return;
            saved = SaveWithImageFileLibrary(path, image.get(), &record, true) != 0;
        }
        if (!saved)
            AfxMessageBox(parlo_string(QStringLiteral("ids_savefilefail3")), MB_OK | MB_ICONSTOP);
        return;
    }
    PackedDib* raw = image.release();
    QByteArray block;
    // The image is out of its handle while the overlays may exchange it. A still passes no block,
    // since measurements are not taken along with it.
    ApplyCaptureOverlays(&raw, still ? nullptr : &block, still);
    image.reset(raw);
    const SaveServices& services = SaveServicesTable();
    if (!services.showCapturedImage)
        return;
    const LiveFrameRatio pair = still ? geometry.StillFrameRatio() : geometry.FrameRatio();
    // The image's ownership moves to the new window. For a still the zoom is passed as 0 and 0,
    // because the live zoom belongs to the running picture.
    services.showCapturedImage(std::move(image), block, &meta, pair.first, pair.second,
                               still ? 0 : geometry.zoomDenominator, still ? 0 : geometry.zoomNumerator);
}

void CScopeFrame::Snap()
{
    if (UsesStillRoad(this)) {
        GrabStill(0);
        return;
    }
    SnapLiveFrame(false);
}

bool CScopeFrame::CanSnap() const
{
    // One capture at a time: a pending still, a timed capture, a batch recording or the full
    // screen blocks the command, and GrabStill tests the same four.
    if (m_stillPending || m_timedCaptureRunning || m_batchRecording || m_fullScreen)
        return false;
    const CVideoFrame* video = ScopeFrameCaptureVideoFrameOf(this);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    if (!handle)
        return false;
    const bool stillRoad = UsesStillRoad(this);
    // A video-class camera cannot be asked for a separate still while the library is recording
    // from it. An SDK camera with the still road needs no further question, and everything else
    // depends on whether the library can grab in the chosen format.
    if (m_sourceKind == VELCOR_KIND_VIDEO_CLASS && stillRoad && velcor_fcapturing(handle))
        return false;
    if (m_sourceKind == VELCOR_KIND_CAMERA_SDK && stillRoad)
        return true;
    return velcor_can_grab(handle, CaptureFormatOf(this)) != 0;
}

bool CScopeFrame::CanRecord() const
{
    const CVideoFrame* video = ScopeFrameCaptureVideoFrameOf(this);
    const HVELCOR handle = video ? video->CaptureHandle() : nullptr;
    // A camera's window records; a video played back does not.
    if (!handle || !m_view || !m_view->Picture().ShowsCamera() || m_stillPending || m_batchRecording ||
        m_timedCaptureRunning)
        return false;
    // The source must be running and must not already be recording. Network cameras are left out,
    // as only the two other kinds are accepted.
    return velcor_fpreviewing(handle) && velcor_fsource(handle) && !velcor_fcapturing(handle) &&
           (m_sourceKind == VELCOR_KIND_CAMERA_SDK || m_sourceKind == VELCOR_KIND_VIDEO_CLASS);
}

void CScopeFrame::SetQuickSaveStatus(const QString& path)
{
    // Both texts are inserted in one call, so a percent sign followed by a digit in the path is
    // not taken for a placeholder. The counter makes a second save to the same path count as new.
    m_quickSaveStatus = QStringLiteral("%1: %2").arg(parlo_string(QStringLiteral("ids_quicksave")), path);
    ++m_quickSaveCount;
}

// ---------------------------------------------------------------------------
// The still road

namespace {

// Where stills go: the main window of the live frame that asked for one. Set on
// the UI thread before a still is asked for; read by the still callback.
std::atomic<QObject*> g_stillReceiver{nullptr};

void SetCaptureBusy(const CScopeFrame& frame, bool on)
{
    emit frame.Notices().busyChanged(on ? 1 : 0, 4);
}

void OpenWithExternalProgram(const QString& program, const QString& path)
{
    // The path is passed as a single argument, so spaces in it need no quoting. The program runs
    // on its own, and with none set nothing happens.
    if (!program.isEmpty())
        QProcess::startDetached(program, {path});
}

// The still as an image: uncompressed pixels after their header, or a JPEG stream
// decoded; null for anything else or a still whose data does not fill its rows.
PackedDib* StillImage(const StillRecord& still)
{
    const BITMAPINFOHEADER& header = still.header;
    if (header.biCompression == 0x4745504a) { // "JPEG"
        ImageFileInfo info;
        ClearImageFileInfo(info);
        PackedDib* decoded = Tessaro_OpenMemory(still.data.constData(), std::size_t(still.data.size()), &info);
        return decoded ? AdoptLibraryImage(decoded) : nullptr;
    }
    if (header.biCompression != BI_RGB)
        return nullptr;
    const int bits = header.biBitCount;
    if (header.biSize != sizeof(BITMAPINFOHEADER) || header.biWidth <= 0 || header.biHeight == 0 ||
        (bits != 8 && bits != 24 && bits != 32 && !DibIsHighDepth(bits)) || header.biPlanes != 1)
        return nullptr;
    // Widened to 64 bits before the sign is dropped, because the smallest 32-bit height has no
    // positive counterpart. A negative height marks rows stored from the top; it stays in the
    // copied header.
    const std::size_t rows = std::size_t(std::abs(std::int64_t(header.biHeight)));
    const std::size_t pixels = DibStride(&header) * rows;
    // More data than needed is accepted and the rest ignored; less would make the copy below read
    // past the record's end.
    if (std::size_t(still.data.size()) < pixels)
        return nullptr;
    const std::size_t offset = DibPixelOffset(&header);
    const std::size_t table = offset - sizeof(BITMAPINFOHEADER);
    PackedDib* image = DibAllocate(offset + pixels);
    if (!image)
        return nullptr;
    *image = header;
    image->biSizeImage = std::uint32_t(pixels);
    auto* target = reinterpret_cast<std::uint8_t*>(image) + sizeof(BITMAPINFOHEADER);
    if (table) {
        // An 8-bit still comes without its table: a grey ramp.
        auto* entries = reinterpret_cast<RGBQUAD*>(target);
        // Entry 128 becomes blue, green and red 128, so each pixel value shows as its own
        // brightness.
        for (std::size_t i = 0; i < table / sizeof(RGBQUAD); ++i)
            entries[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    }
    std::memcpy(target + table, still.data.constData(), pixels);
    return image;
}

} // namespace

void OnStillCaptured(const void* data, unsigned size, const BITMAPINFOHEADER* header, void* context)
{
    // Runs on the SDK's call and touches no window: it copies the data, because the pointers
    // belong to the caller, and posts the copy. Missing data or a missing header still posts a
    // record, which StillImage turns down, so that OnStillReady can end the pending state.
    QObject* receiver = g_stillReceiver.load();
    if (!receiver)
        return;
    StillRecord record;
    if (data && size)
        record.data = QByteArray(static_cast<const char*>(data), qsizetype(size));
    if (header)
        record.header = *header;
    // The context is the action number itself in the form of a pointer, as GrabStill packed it; it
    // must not be dereferenced.
    PostMessage(receiver, wm::StillResult, 0, LPARAM(reinterpret_cast<std::intptr_t>(context)),
                MakeBlock(std::move(record)));
}

void CScopeFrame::GrabStill(int action)
{
    // Only a live or playback window has a source to grab from (below).
    if (m_stillPending || m_batchRecording || m_timedCaptureRunning || m_fullScreen)
        return;
    CVideoFrame* video = ScopeFrameCaptureVideoFrameOf(this);
    if (!video)
        return;
    // Must be set before the camera is asked, since the callback may come before the request
    // returns and drops the still when there is no receiver.
    g_stillReceiver = MainWindow();
    const QuorbelEntryPoints* sdk = LiveServices().networkSdk;
    if (video->NetworkStill() && sdk && sdk->Capture && video->GetCaptureInterface()) {
        SetCaptureBusy(*this, true);
        m_stillPending = true;
        // On success the window stays busy and pending until the still has been handled. A refused
        // request falls through to the end, where both marks are taken back.
        if (sdk->Capture(static_cast<QuorbelCamera*>(video->GetCaptureInterface()), 0, &OnStillCaptured,
                         reinterpret_cast<void*>(std::intptr_t(action))) >= 0)
            return;
    } else if (UsesStillRoad(this) && video->CaptureHandle()) {
        SetCaptureBusy(*this, true);
        m_stillPending = true;
        if (velcor_grab_still(video->CaptureHandle(), CaptureFormatOf(this) == VELCOR_FORMAT_RAW ? 1 : 0, action) >= 0)
            return;
    } else {
        // Neither way to a still is open. Nothing has been marked yet, so there is nothing to take
        // back.
        return;
    }
    SetCaptureBusy(*this, false);
    m_stillPending = false;
}

// Turns the record into an image, corrects it, adds overlays and metadata, and then does what the
// action asks. A record that yields no image skips all that, but the pending state still ends
// below; otherwise no further capture could start.
void CScopeFrame::OnStillReady(const StillRecord& still, int action)
{
    const LiveGeometry& geometry = GeometryOf(this);
    DibHandle image(StillImage(still));
    CVideoFrame* video = ScopeFrameCaptureVideoFrameOf(this);
    if (image && video) {
        const int width = image->biWidth;
        const int height = std::abs(image->biHeight);
        // The network camera's own corrections, then its grey, negative and flips.
        const QuorbelEntryPoints* sdk = LiveServices().networkSdk;
        auto* camera = m_sourceKind == VELCOR_KIND_NETWORK ? static_cast<QuorbelCamera*>(video->GetCaptureInterface())
                                                          : nullptr;
        if (camera && sdk && sdk->get_Para) {
            int grey = 0, negative = 0, hflip = 0, vflip = 0;
            sdk->get_Para(camera, 0x80, &grey);
            sdk->get_Para(camera, 0x83, &negative);
            sdk->get_Para(camera, 0x82, &hflip);
            sdk->get_Para(camera, 0x81, &vflip);
            auto* bits = reinterpret_cast<std::uint8_t*>(image.get()) + DibPixelOffset(image.get());
            // The bits a pixel occupies in memory, which the routines need to step from pixel to
            // pixel.
            const int bitCount = DibStorageBits(image->biBitCount);
            if (sdk->Dfc)
                sdk->Dfc(camera, bits, width, height);
            if (grey)
                marker_grey(bits, width, height, bitCount);
            if (negative)
                marker_negative(bits, width, height, bitCount);
            if (hflip)
                marker_flip(bits, width, height, bitCount, 1);
            if (vflip)
                marker_flip(bits, width, height, bitCount, 2);
        }
        // A size other than the video's marks a separate still: 3840 x 2160 against a video of
        // 1920 x 1080. The overlays then leave out the measurements, which were drawn on the
        // smaller picture.
        const bool stillSize = width != geometry.videoWidth || height != geometry.videoHeight;
        PackedDib* raw = image.release();
        QByteArray block;
        ApplyCaptureOverlays(&raw, &block, stillSize);
        image.reset(raw);

        ImageMetadata meta;
        ClearImageMetadata(meta);
        FillCaptureMetadata(this, &meta, nullptr, false);
        const LiveFrameRatio pair = geometry.FrameRatio();
        // Scales the frame ratio to the still's width. With a ratio of 1:1, a video 1920 wide and
        // a still 3840 wide this gives 1920:3840, that is 1:2.
        const int first = pair.first * geometry.videoWidth;
        const int second = pair.second * width;
        double resolution = 0.0;
        GetCurrentMagnificationResolution(resolution);
        // The current resolution belongs to the video picture, so it is converted to the still's
        // width before the save commands use it.
        resolution = StillResolution(resolution, width, geometry.videoWidth, pair.first, pair.second);
        QString path;
        switch (action) {
        case 0:
            if (SaveServicesTable().showCapturedImage)
                SaveServicesTable().showCapturedImage(std::move(image), block, &meta, first, second,
                                                      geometry.zoomDenominator, geometry.zoomNumerator);
            break;
        case 1:
            if (m_view)
                m_view->Commands().Save().SaveAsInteractive(image.get(), false, stillSize, &meta, resolution);
            break;
        case 2:
        case 3:
            // Both actions save first; the status text and the external program follow only if
            // that succeeded, and the program gets the path the save filled in.
            if (m_view && m_view->Commands().Save().QuickSaveImage(image.get(), &meta, true, &path, stillSize, nullptr, resolution)) {
                SetQuickSaveStatus(path);
                if (action == 3)
                    OpenWithExternalProgram(m_settings.startup.externalProgram, path);
            }
            break;
        default:
            break;
        }
    }
    m_stillPending = false;
    SetCaptureBusy(*this, false);
}

// Counterpart of OnStillReady for a still the library already holds: each action fetches it by a
// still grab of its own instead of receiving pixels. The action numbers mean the same as in
// GrabStill, and the pending state ends whether or not the action succeeded.
void CScopeFrame::OnDeviceCaptureRequest(int action)
{
    QString path;
    switch (action) {
    case 0:
        SnapLiveFrame(true);
        break;
    case 1:
        if (m_view)
            m_view->Commands().Save().SaveLiveFrameAs(true);
        break;
    case 2:
    case 3:
        if (m_view && m_view->Commands().Save().QuickSaveLiveFrame(&path, true)) {
            SetQuickSaveStatus(path);
            if (action == 3)
                OpenWithExternalProgram(m_settings.startup.externalProgram, path);
        }
        break;
    default:
        break;
    }
    m_stillPending = false;
    SetCaptureBusy(*this, false);
}

// ---------------------------------------------------------------------------
// FITS

bool WriteCaptureFits(const PackedDib* image, const ImageMetadata* meta, int compression, int stretch,
                      const QString& path)
{
    return WriteCaptureFits(FitsWriters(), image, meta, compression, stretch, path);
}

bool WriteCaptureFits(const FitsWriters& writers, const PackedDib* image, const ImageMetadata* meta,
                      int compression, int stretch, const QString& path)
{
    if (!image || !meta)
        return false;
    // Either part at 0 or below gives 0.0, which also avoids a division by zero. The cast comes
    // before the division, as 20000/1000000 in whole numbers would be 0 instead of 0.02.
    const double exposure = meta->exposureNumerator > 0 && meta->exposureDenominator > 0
                                ? double(meta->exposureNumerator) / meta->exposureDenominator
                                : 0.0;
    const FitsWriteOptions options = CaptureFitsOptions(*meta, compression, stretch, exposure);
    // A compression other than BI_RGB marks a raw one-plane frame. The chosen writer may be
    // absent, and it reports success with 0.
    const auto write = image->biCompression != BI_RGB ? writers.mono : writers.image;
    return write && write(path, image, options) == 0;
}

bool SaveFitsWithDialog(const PackedDib* image, const ImageMetadata* meta, bool dialog, const QString& path,
                        QWidget* parent)
{
    if (!image)
        return false;
    QString target = path;
    int compression = 0;
    // Clamped because the stored number can be anything: 5 is taken as 1 and -3 as 0.
    int stretch = std::clamp(AppProfile().GetInt(kScopeFrameCaptureSettings, QStringLiteral("FitsStretch"), 1), 0, 1);
    if (dialog) {
        // Bits per channel for the dialog: 48-bit pixels give 16, while 24-bit ones and raw frames
        // give 8.
        const int depth = image->biCompression == BI_RGB && image->biBitCount > 32 ? image->biBitCount / 3 : 8;
        // FITS is a telescope file: the program's own writer saves it.
        CSaveDlg saveDialog(true, depth, path, parent);
        saveDialog.SetFilterList({{QStringLiteral("FITS (*.fit;*.fits)"), QStringLiteral("*.fit;*.fits")},
                                  {parlo_string(QStringLiteral("ids_allfiles")) + QStringLiteral(" (*.*)"), QStringLiteral("*.*")}});
        saveDialog.SelectInitialFilter(QStringLiteral("fit"));
        // Cancelling returns false without a message, so a caller cannot tell it from a failed
        // write by the result alone.
        if (saveDialog.DoModal() != IDOK)
            return false;
        target = saveDialog.PathName();
        // The dialog's choices replace the uncompressed default and the stored stretch for this
        // file only; nothing is written back to the profile here.
        compression = saveDialog.TrailingOptions().fitsCompression;
        stretch = saveDialog.TrailingOptions().fitsStretch;
    }
    if (WriteCaptureFits(image, meta, compression, stretch, target))
        return true;
    AfxMessageBox(parlo_string(QStringLiteral("ids_savefilefail3")), MB_OK | MB_ICONSTOP);
    return false;
}
