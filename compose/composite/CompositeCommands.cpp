/*
 * Opens and closes the composite windows for the views and keeps a view's live dye tint. Views
 * made after installation get the command and its enable test; running it takes a video view to
 * the live dialog, and an image view, together with the open images of its size, to the files
 * dialog. Source documents are locked before the files dialog opens and unlocked again if it
 * fails. The tint sits in a child object of its view, where the frame callback reads the colour
 * for each frame it is given.
 */
#include "compose/composite/CompositeCommands.h"

#include "compose/composite/ColorComposites.h"
#include "compose/composite/Dyes.h"
#include "compose/composite/DyeingCommand.h"
#include "libs/velcor/velcor.h"
#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/LiveViewPart.h"
#include "view/OpenViews.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/VideoFrame.h"
#include "view/ViewCommandContext.h"
#include "view/ViewEvents.h"
#include "view/ViewKind.h"

#include <QObject>
#include <QScreen>

namespace {


// One bit of a document's lock value, set with OR and cleared with AND so that locks held for
// other reasons survive.
constexpr int kCompositeLock = 0x1;

// Null when the view's frame is not a video frame; callers must test for it.
HVELCOR CompositeCommandsSourceOf(CScopeView* view)
{
    auto* video = dynamic_cast<CVideoFrame*>(view->Frame());
    return video ? video->CaptureHandle() : nullptr;
}

// A view's tint, kept by the view as a child so that it goes with it.
class LiveDyeTintHolder : public QObject
{
public:
    explicit LiveDyeTintHolder(QObject* view) : QObject(view) { setObjectName(kName); }

    // Only holders take the name.
    static LiveDyeTintHolder* Of(const QObject* view)
    {
        // Null until a tint has been made for the view. The unchecked cast relies on the name
        // alone.
        return static_cast<LiveDyeTintHolder*>(view->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }

    LiveDyeTint tint;

private:
    static inline const QString kName = QStringLiteral("liveDyeTint");
};

// The size must be settled before the move, since the centre is taken from it. Over a 1000x800
// widget at (100, 50) the centre is (599, 449); a 300x200 window has its own at (149, 99) and so
// moves to (450, 350).
void CentreAndShow(QWidget* window, QWidget* over)
{
    window->adjustSize();
    if (over) {
        const QPoint centre = over->mapToGlobal(over->rect().center());
        window->move(centre - window->rect().center());
    }
    window->show();
}

} // namespace

// The listener and the handlers it adds keep a reference to the composites, which must therefore
// outlive them.
void InstallCompositeCommands(ColorComposites& composites)
{
    DeclareCommandHandlers(ID_PROCESS_COLOR_COMPOSITE, ID_PROCESS_COLOR_COMPOSITE);
    DeclareCommandHandlers(ID_PROCESS_DYEING, ID_PROCESS_DYEING);
    // Views made later get the commands, after the Image and Process commands
    // installed before these.
    ViewEvents::Instance().Listen("composite commands", &ViewEvents::viewMade, [&composites](CScopeView* view) {
        AddCompositeCommands(view, composites);
        AddDyeingCommand(view, composites);
    });
}

void AddCompositeCommands(CScopeView* view, ColorComposites& composites)
{
    view->OnCommand(ViewCommandContext::Compose, ID_PROCESS_COLOR_COMPOSITE,
                    [view, &composites] { OnColorComposite(view, composites); });
    view->OnUpdateCommand(ViewCommandContext::Compose, ID_PROCESS_COLOR_COMPOSITE, [view, &composites](CommandUi& ui) {
        ui.Enable(ColorCompositeAllowed(view, composites));
    });
}

// An image view needs a document with no lock bit set at all, so one already held by a composite
// is refused too. A video view needs a capture handle that velcor_fsource accepts.
bool ColorCompositeAllowed(CScopeView* view, const ColorComposites& composites)
{
    if (composites.AnyOpen())
        return false;
    if (IsImageViewKind(view->Kind()))
        return view->HasImage() && view->Document()->Locked() == 0 && CheckCompositeSourceImage(view->Document()->Image());
    if (IsVideoViewKind(view->Kind())) {
        HVELCOR source = CompositeCommandsSourceOf(view);
        return source && velcor_fsource(source);
    }
    return false;
}

void OnColorComposite(CScopeView* view, ColorComposites& composites)
{
    // Tested here as well as in the enable test, so a second window can't open however the command
    // arrives.
    if (composites.AnyOpen())
        return;
    QWidget* main = view->window();
    if (IsVideoViewKind(view->Kind())) {
        // Comes first so that the view's own tint is off before the composite takes frames. It
        // stays off even if the dialog then fails to open.
        StopLiveDyeTint(view);
        CDialogColorComposite& dialog = composites.Live();
        if (dialog.OpenLive(view->Frame(), GeometryOf(view).ImageWidth(), GeometryOf(view).ImageHeight(), main, main))
            CentreAndShow(dialog.Window(), main);
        return;
    }
    const PackedDib* own = view->HasImage() ? view->Document()->Image() : nullptr;
    if (!own || !CheckCompositeSourceImage(own))
        return;
    // The open images of this one's size, in the list's order.
    std::vector<CScopeView*> sameSize;
    // Without an attached list nothing is gathered, and the call below returns false without
    // opening a window.
    if (const ScopeViewList* views = AttachedOpenViewList()) {
        for (CScopeView* other : *views) {
            const PackedDib* image = other->HasImage() ? other->Document()->Image() : nullptr;
            if (image && image->biWidth == own->biWidth && image->biHeight == own->biHeight)
                sameSize.push_back(other);
        }
    }
    OpenColorCompositeWith(sameSize, main, composites);
}

// Keyed on the live composite: a files composite open alone stays open.
void CloseColorCompositesOfLiveSource(ColorComposites& composites)
{
    if (!composites.Live().Window())
        return;
    // Closing ends the dialog at once: its worker stops and the frame hook comes off.
    for (CDialogColorComposite* composite : {&composites.Files(), &composites.Live()})
        if (QWidget* window = composite->Window())
            window->close();
}

// Views without a usable image are skipped rather than failing the call; false means that none was
// left or that the dialog refused them. On success the locks are still set on return, because the
// dialog was given the documents' own images by pointer.
bool OpenColorCompositeWith(const std::vector<CScopeView*>& views, QWidget* main, ColorComposites& composites)
{
    std::vector<CompositeSourceItem> items;
    std::vector<CScopeView*> locked;
    const PackedDib* first = nullptr;
    for (CScopeView* view : views) {
        PackedDib* image = view && view->HasImage() ? view->Document()->Image() : nullptr;
        if (!image || !IsImageViewKind(view->Kind()) || !CheckCompositeSourceImage(image))
            continue;
        // The first accepted image sets the size: 640x480, 800x600, 640x480 gives two items, the
        // first and the third.
        if (first && (image->biWidth != first->biWidth || image->biHeight != first->biHeight))
            continue;
        first = first ? first : image;
        items.push_back({view->Document()->Path(), image, view->Document()->Resolution()});
        // The lock keeps the window open while the dialog uses its image.
        view->Document()->SetLocked(view->Document()->Locked() | kCompositeLock);
        locked.push_back(view);
    }
    if (items.empty())
        return false;
    CDialogColorComposite& dialog = composites.Files();
    if (dialog.OpenWithImages(main, items, main)) {
        CentreAndShow(dialog.Window(), main);
        return true;
    }
    // Only the composite's bit is cleared: a lock value of 3 becomes 2.
    for (CScopeView* view : locked)
        view->Document()->SetLocked(view->Document()->Locked() & ~kCompositeLock);
    return false;
}

// Adds the test for an open composite, which OpenColorCompositeWith leaves to its callers.
bool OpenFilesCompositeWith(const std::vector<CScopeView*>& views, QWidget* owner, ColorComposites& composites)
{
    return !composites.AnyOpen() && OpenColorCompositeWith(views, owner, composites);
}

// Makes the holder on first use. The reference is good only as long as the view, which owns the
// holder as its parent.
LiveDyeTint& LiveDyeTintOf(CScopeView* view)
{
    LiveDyeTintHolder* holder = LiveDyeTintHolder::Of(view);
    if (!holder)
        holder = new LiveDyeTintHolder(view);
    return holder->tint;
}

void TintLiveFrameCallback(void* user, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                           std::int32_t bitsPerChannel)
{
    auto* tint = static_cast<LiveDyeTint*>(user);
    if (!tint)
        return;
    // Read once, so the test and the tinting use the same colour even if it changes in between.
    const COLORREF colour = tint->colour.load();
    if (colour != kNoColor)
        TintImageWithDye(pixels, width, height, bitsPerChannel, colour);
}

// Looks the holder up without making one, so a view that was never tinted is left as it is.
void StopLiveDyeTint(CScopeView* view)
{
    LiveDyeTintHolder* holder = LiveDyeTintHolder::Of(view);
    if (!holder || holder->tint.colour.load() == kNoColor)
        return;
    LiveDyeTint& tint = holder->tint;
    // The colour goes before the callback is dealt with, so a frame arriving in between finds
    // kNoColor and passes untinted.
    tint.colour = kNoColor;
    // The user pointer is null here, which the callback answers by returning at once.
    if (tint.source)
        velcor_frame_pre(static_cast<HVELCOR>(tint.source), 0, &TintLiveFrameCallback, nullptr);
    tint.source = nullptr;
}
