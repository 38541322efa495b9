/*
 * Turns the dyeing command into an edit of a still image or a tint on a live window.
 * AddDyeingCommand binds OnDyeing and its enabling test, DyeingAllowed, to one view, and OnDyeing
 * branches on the view kind. Both branches ask for the colour through PickAndStoreDye, which keeps
 * the last choice in the profile. Still images are changed in place between two undo calls, while
 * live frames are left to a callback that reads the view's LiveDyeTint. That tint's colour doubles
 * as the on/off state: kNoColor means no dyeing.
 */
#include "compose/composite/DyeingCommand.h"

#include "compose/composite/ColorComposites.h"
#include "compose/composite/CompositeCommands.h"
#include "compose/composite/DyePicker.h"
#include "compose/composite/Dyes.h"
#include "libs/parlo/parlo.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "res/CommandIds.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/VideoFrame.h"
#include "view/ViewCommandContext.h"
#include "view/ViewKind.h"

#include <algorithm>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kDyeNameEntry = QStringLiteral("DyeName");
const QString kDyeColorEntry = QStringLiteral("DyeColor");
// The low byte is red, as the undo label's shifts show, so 255 is pure red.
constexpr COLORREF kDefaultDye = 255;

// Null when the view's frame is not a video frame; both callers test for that before they use the
// handle.
HVELCOR SourceOf(CScopeView* view)
{
    auto* video = dynamic_cast<CVideoFrame*>(view->Frame());
    return video ? video->CaptureHandle() : nullptr;
}

bool LiveDyeing(CScopeView* view) { return LiveDyeTintOf(view).colour.load() != kNoColor; }

// The stored dye through the picker; kNoColor when cancelled. The choice is stored.
COLORREF PickAndStoreDye(CScopeView* view, const DyeColorPicker& picker)
{
    ProfileStore& profile = AppProfile();
    QString name = profile.GetString(kSettings, kDyeNameEntry);
    const COLORREF initial = COLORREF(profile.GetInt(kSettings, kDyeColorEntry, int(kDefaultDye)));
    const COLORREF colour =
        picker ? picker(view->window(), initial, &name) : PickDyeColor(view->window(), initial, &name);
    if (colour == kNoColor)
        return kNoColor;
    // Written only after a choice, so a cancelled picker leaves the stored name and colour as they
    // were.
    profile.WriteString(kSettings, kDyeNameEntry, name);
    profile.WriteInt(kSettings, kDyeColorEntry, int(colour));
    return colour;
}

void DyeImage(CScopeView* view, const DyeColorPicker& picker)
{
    PackedDib* image = view->Document()->Image();
    if (!image || !view->CanEditImage() || view->Document()->Locked() != 0 || image->biBitCount == 16)
        return;
    const COLORREF colour = PickAndStoreDye(view, picker);
    if (colour == kNoColor)
        return;
    // The picker ran since the checks above, so the image pointer is fetched anew instead of being
    // carried across it.
    image = view->Document()->Image();
    // The original must be saved before the pixels or the table change; Push below completes the
    // undo step with the changed image.
    view->Document()->Undo().SaveOriginal(image);
    const int bits = image->biBitCount;
    if (bits <= 8) {
        // Only the colour table changes, 1 << bits entries of it; the pixel indices stay.
        DyePalette(reinterpret_cast<std::uint8_t*>(DibColorTable(image)), 1 << bits, colour);
    } else {
        // DIB heights can be negative for top-down rows, hence the absolute value. Bits per
        // channel are a third of the depth: 48 gives 16.
        TintImageWithDye(DibBits(image), image->biWidth, std::abs(image->biHeight),
                         bits == 24 ? 8 : bits / 3, colour);
    }
    const QString label = QString::asprintf("%s: %hhu, %hhu, %hhu",
                                            parlo_string(QStringLiteral("ids_dyv")).toUtf8().constData(),
                                            static_cast<unsigned char>(colour & 0xFF),
                                            static_cast<unsigned char>((colour >> 8) & 0xFF),
                                            static_cast<unsigned char>((colour >> 16) & 0xFF));
    view->Document()->Undo().Push(label, image, 0, 0);
    view->Document()->NotifyPixelsChanged();
}

void DyeLiveFrames(CScopeView* view, ColorComposites& composites)
{
    HVELCOR source = SourceOf(view);
    // Choosing the command again switches the tint off. This comes before the source test, so it
    // works without a capture handle too.
    if (LiveDyeing(view)) {
        StopLiveDyeTint(view);
        return;
    }
    if (!source || composites.Live().Window())
        return;
    const COLORREF colour = PickAndStoreDye(view, composites.dyePicker);
    if (colour == kNoColor)
        return;
    LiveDyeTint& tint = LiveDyeTintOf(view);
    // Colour and source are set before the callback is registered, since it is handed this object
    // by address.
    tint.colour = colour;
    tint.source = source;
    velcor_frame_pre(source, 1, &TintLiveFrameCallback, &tint);
}

} // namespace

void DyePalette(std::uint8_t* entries, int count, COLORREF colour)
{
    const unsigned factor[3] = {(colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF}; // B, G, R
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            std::uint8_t& v = entries[4 * i + k];
            // For example 200 with a factor of 128 gives 25600 / 255 = 100. The fourth byte of
            // each entry is not touched.
            v = std::uint8_t(std::min(255u, v * factor[k] / 255u));
        }
}

bool DyeingAllowed(CScopeView* view, const ColorComposites& composites)
{
    if (IsImageViewKind(view->Kind())) {
        const PackedDib* image = view->Document()->Image();
        return image && view->CanEditImage() && view->Document()->Locked() == 0 && image->biBitCount != 16;
    }
    if (IsVideoViewKind(view->Kind())) {
        if (composites.Live().Window())
            return false;
        // While the tint runs the command stays enabled whatever the source reports, or the user
        // could not switch it off.
        if (LiveDyeing(view))
            return true;
        HVELCOR source = SourceOf(view);
        return source && velcor_fsource(source);
    }
    return false;
}

void OnDyeing(CScopeView* view, ColorComposites& composites)
{
    if (IsImageViewKind(view->Kind()))
        DyeImage(view, composites.dyePicker);
    else if (IsVideoViewKind(view->Kind()))
        DyeLiveFrames(view, composites);
}

void AddDyeingCommand(CScopeView* view, ColorComposites& composites)
{
    // The handlers hold the view pointer and a reference to the composites, so both must outlive
    // the registration.
    view->OnCommand(ViewCommandContext::Compose, ID_PROCESS_DYEING, [view, &composites] { OnDyeing(view, composites); });
    view->OnUpdateCommand(ViewCommandContext::Compose, ID_PROCESS_DYEING,
                          [view, &composites](CommandUi& ui) { ui.Enable(DyeingAllowed(view, composites)); });
}
