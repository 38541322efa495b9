// The zoom of a view: its commands, keys, fits and steps.

#include "view/ViewZoom.h"

#include "platform/CommandRouter.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/WinTypes.h"
#include "res/CommandIds.h"
#include "view/ScopeFrame.h"
#include "view/ImageDocument.h"
#include "view/IViewScrolling.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ViewCrossHair.h"
#include "view/ViewGeometry.h"

#include <QApplication>
#include <QPointF>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {

// Each command id needs a handler of its own, so 50, 25 and 20 percent appear twice, once for the
// menu and once for the keys.
struct PercentCommand
{
    UINT id;
    int percent;
};
// The zoom menu's percentages, then those of the Ctrl+2 to Ctrl+5 keys.
constexpr PercentCommand kPercentCommands[] = {
    {ID_ZOOM_10, 10},     {ID_ZOOM_20, 20},     {ID_ZOOM_25, 25},     {ID_ZOOM_50, 50},   {ID_ZOOM_75, 75},
    {ID_ZOOM_150, 150},   {ID_ZOOM_200, 200},   {ID_ZOOM_300, 300},   {ID_ZOOM_400, 400},
    {ID_ZOOM_KEY_50, 50}, {ID_ZOOM_KEY_33, 33}, {ID_ZOOM_KEY_25, 25}, {ID_ZOOM_KEY_20, 20},
};

// Taken from the MDI area around a new window's image, at 96 dpi.
constexpr int kFitMargin = 28;

bool IsKeypadKey(Qt::KeyboardModifiers m) { return m.testFlag(Qt::KeypadModifier); }

} // namespace

ViewZoom::ViewZoom(CScopeView& view, IViewScrolling& scrolling)
    : ViewCollaborator(view)
    , m_scrolling(scrolling)
{
}

void ViewZoom::RegisterCommands()
{
    CScopeView& v = m_view;
    // No content test is needed here, since Fit returns by itself when the picture has no size.
    v.OnCommand(ViewCommandContext::View, ID_VIEW_BEST_FIT, [this] { Fit(FitWhole); });
    v.OnCommand(ViewCommandContext::View, ID_ZOOM_KEY_FIT, [this] { Fit(FitWhole); });
    v.OnCommand(ViewCommandContext::View, ID_ZOOM_FIT_WINDOW, [this] { if (m_view.HasContent()) Fit(FitWhole); });
    v.OnCommand(ViewCommandContext::View, ID_ZOOM_FIT_WIDTH, [this] { if (m_view.HasContent()) Fit(FitWidth); });
    v.OnCommand(ViewCommandContext::View, ID_ZOOM_FIT_HEIGHT, [this] { if (m_view.HasContent()) Fit(FitHeight); });
    for (const PercentCommand& c : kPercentCommands)
        v.OnCommand(ViewCommandContext::View, c.id, [this, p = c.percent] { if (m_view.HasContent()) SetPercent(p); });
    v.OnCommand(ViewCommandContext::View, ID_VIEW_ACTUAL_SIZE, [this] { if (m_view.HasContent()) SetPercent(100); });
    v.OnCommand(ViewCommandContext::View, ID_VIEW_ZOOM_IN, [this] { StepIn(); });
    v.OnCommand(ViewCommandContext::View, ID_VIEW_ZOOM_OUT, [this] { StepOut(); });

    v.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_ACTUAL_SIZE, [this](CommandUi& ui) {
        // A live picture is offered at 100 % whatever its zoom, once its source
        // has a frame to draw.
        if (!m_view.ShowsOwnImage()) {
            ui.Enable(m_view.Picture().HasFrameSource());
            return;
        }
        ui.Enable(m_view.Document()->Image() && !(m_ratio == ZoomRatio{1, 1}));
    });
    v.OnUpdateCommand(ViewCommandContext::View, ID_VIEW_BEST_FIT,
                      [this](CommandUi& ui) { ui.Enable(m_view.Picture().HasOpenPicture()); });
}

ZoomRatio ViewZoom::DisplayRatio() const { return m_view.Picture().Zoom(); }

void ViewZoom::SetRatio(int num, int den)
{
    // An unusable ratio is dropped and the current zoom stays.
    if (!IsUsableZoom({num, den}))
        return;
    // Live and playback pictures zoom through their own setter.
    m_view.Picture().ApplyZoom({num, den});
}

void ViewZoom::ZoomImage(ZoomRatio requested)
{
    if (!IsUsableZoom(requested))
        return;
    const ZoomRatio zoom = ClampZoomRatio(requested);
    CScopeView& v = m_view;
    // Without an image there is nothing to lay out, but the ratio is kept and the change is still
    // announced below.
    if (const PackedDib* image = v.Document()->Image(); !image) {
        m_ratio = zoom;
    } else {
        // The centre point must be worked out before m_ratio changes, because the scroll position
        // still belongs to the old zoom.
        const QPoint centre = CentreImagePointForZoom(QSize(image->biWidth, image->biHeight), m_ratio,
                                                      v.ClientSize(), v.ScrollPosition());
        const QSize before = v.ZoomedSize();
        m_ratio = zoom;
        const QSize after = v.ZoomedSize();
        // An equal zoomed size leaves scroll position, caches and rulers as they are.
        if (after != before) {
            v.InvalidateImageCaches();
            // The new ranges go in before the scroll, since the new position can lie beyond the
            // old ones.
            m_scrolling.SetScrollSizes(after);
            v.UpdateScrollSteps();
            m_scrolling.ScrollTo(ScrollForCentre(centre, zoom, after, v.ClientSize()));
            // Read again after scrolling, so the rulers follow the position really reached. With
            // the picture at left 0 and a scroll of 120, the origin is -120.
            const QRect display = v.GetImageDisplayRect();
            const QPoint scroll = v.ScrollPosition();
            v.UpdateRulerOrigin(display.left() - scroll.x(), display.top() - scroll.y());
            v.CrossHair().Hide();
            v.viewport()->update();
        }
    }
    v.OnZoomChanged();
    // The frame receives the clamped ratio, which can differ from the requested one.
    SendMessage(v.Frame(), wm::ZoomChanged, WPARAM(zoom.num), LPARAM(zoom.den));
}

void ViewZoom::Fit(int mode)
{
    const QSize size = m_view.Picture().PictureSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;

    ScrollBarState bars;
    // A bar counts as shown when it has a range to scroll. Its size goes along because the client
    // area depends on which bars are visible.
    bars.horizontalShown = m_view.horizontalScrollBar()->maximum() > 0;
    bars.verticalShown = m_view.verticalScrollBar()->maximum() > 0;
    bars.verticalWidth = m_view.verticalScrollBar()->sizeHint().width();
    bars.horizontalHeight = m_view.horizontalScrollBar()->sizeHint().height();
    const FitMode fit = mode == FitWidth ? FitMode::Width : mode == FitHeight ? FitMode::Height : FitMode::Whole;
    // The fit is a whole percentage, so 37 becomes the ratio 37/100.
    SetRatio(FitZoomPercent(fit, size, m_view.ClientSize(), bars), 100);
}

void ViewZoom::SetPercent(int percent)
{
    // Negative values are fit modes: -1 fits the width, -2 the height, and any other negative
    // value the whole picture.
    if (percent < 0) {
        Fit(percent);
        return;
    }
    if (!m_view.HasContent())
        return;
    m_view.Picture().ApplyZoom({percent, 100});
}

void ViewZoom::StepIn()
{
    // A still image steps along ratios, while a live picture steps along whole percentages.
    if (m_view.ShowsOwnImage())
        Step(&ZoomStepUp);
    else
        StepLive(&LiveZoomStepUp);
}

void ViewZoom::StepOut()
{
    if (m_view.ShowsOwnImage())
        Step(&ZoomStepDown);
    else
        StepLive(&LiveZoomStepDown);
}

void ViewZoom::StepLive(int (*step)(int))
{
    // Live pictures step along their own percentages, about the window's centre.
    const ViewPicture& picture = m_view.Picture();
    if (!picture.HasFrameSource())
        return;
    const ZoomRatio zoom = picture.Zoom();
    // The ratio becomes a percentage cut to a whole number: 3/2 gives 150 and 1/3 gives 33. A step
    // result of 0 or less is dropped here, as SetPercent would take a negative one for a fit mode.
    if (const int percent = step(zoom.num * 100 / zoom.den); percent > 0)
        SetPercent(percent);
}

void ViewZoom::Step(bool (*step)(ZoomRatio&))
{
    // The step works on a copy, so a refused step leaves the current zoom untouched.
    ZoomRatio zoom = m_ratio;
    if (!m_view.Document()->Image() || !step(zoom))
        return;
    // The image point under the centre stays there.
    QPoint centre;
    // Taken before the zoom changes, because it depends on the present ratio and scroll position.
    // If the centre lies off the image, no extra scroll follows.
    const bool onImage = CentreImagePoint(centre);
    SetRatio(zoom.num, zoom.den);
    if (onImage)
        ScrollToImagePoint(centre);
}

bool ViewZoom::CentreImagePoint(QPoint& imagePoint) const
{
    const PackedDib* image = m_view.Document()->Image();
    if (!image)
        return false;
    return CenterImagePoint(m_view.GetImageDisplayRect(), QSize(image->biWidth, image->biHeight),
                            m_view.ClientSize(), m_view.ScrollPosition(), imagePoint);
}

void ViewZoom::LayOutLive(ZoomRatio zoom, const std::optional<QPointF>& kept)
{
    // The client as it was before the new ranges may show or hide a bar.
    const QSize client = m_view.ClientSize();
    // This size comes from the view, so the view's live zoom must already be the one passed in.
    const QSize total = m_view.ZoomedSize();
    SetLiveScrollSizes(total);
    if (!kept)
        return;
    // Gives the scroll position that puts the point at the middle of the page. Point 800 at zoom
    // 1/2 with a page of 300 gives 400 - 150 = 250; point 100 would give -100 and is held at 0. A
    // picture that fits the page needs no scroll.
    auto axis = [&](double point, int size, int page) {
        if (size <= page)
            return 0;
        return std::max(0, int(point * zoom.num / zoom.den - page / 2.0));
    };
    m_scrolling.ScrollTo(QPoint(axis(kept->x(), total.width(), client.width()),
                                axis(kept->y(), total.height(), client.height())));
    m_scrolling.KeepScrollPosition();
}

void ViewZoom::SetLiveScrollSizes(const QSize& total)
{
    m_scrolling.SetScrollSizes(total);
    m_view.UpdateScrollSteps();
}

void ViewZoom::ScrollToImagePoint(const QPoint& imagePoint)
{
    if (!m_view.Document()->Image())
        return;
    // Uses the still image's ratio, so the new zoom must be stored before this is called.
    const QPoint position = ScrollToImagePointPosition(imagePoint, m_ratio, m_view.ZoomedSize(), m_view.ClientSize());
    // A result of (0, 0) leaves the scroll position alone; one non-zero axis is enough to scroll.
    if (position.x() != 0 || position.y() != 0) {
        m_scrolling.ScrollTo(position);
        m_view.OnScrollChanged(true);
    }
}

void ViewZoom::FitToMdiClient(const PackedDib* image)
{
    if (!image)
        return;
    const ZoomRatio zoom = FitImageToMdiClient(&m_view, image->biWidth, image->biHeight, false);
    SetRatio(zoom.num, zoom.den);
}

bool ViewZoom::OnZoomKey(int key, Qt::KeyboardModifiers modifiers)
{
    // The zoom keys apply only to something shown.
    const bool keypad = IsKeypadKey(modifiers);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // The fit modes are 0 and below, so 1 is free to mean none.
    int fit = 1;      // 1: no fit
    int percent = -1; // -1: no fixed zoom
    int step = 0;     // 1 in, -1 out
    // The keypad's * and / work without Ctrl; the same characters from the main keys do not zoom.
    if (key == Qt::Key_Asterisk && keypad)
        fit = FitWhole;
    else if (key == Qt::Key_Slash && keypad)
        percent = 100;
    else if (ctrl) {
        switch (key) {
        case Qt::Key_0: fit = FitWhole; break;
        case Qt::Key_1: percent = 100; break;
        case Qt::Key_2: percent = 50; break;
        case Qt::Key_3: percent = 33; break;
        case Qt::Key_4: percent = 25; break;
        case Qt::Key_5: percent = 20; break;
        // Ctrl with plus counts only from the keypad; from the main keys the step stays 0 and the
        // key is left to others.
        case Qt::Key_Plus: step = keypad ? 1 : 0; break;
        case Qt::Key_Equal: step = 1; break;
        case Qt::Key_Minus: step = -1; break;
        default: break;
        }
    }
    if (fit == 1 && percent < 0 && step == 0)
        return false;
    // With nothing shown, a zoom key does nothing but is still reported as used.
    if (m_view.HasContent()) {
        if (fit != 1)
            Fit(fit);
        else if (percent > 0)
            SetPercent(percent);
        else if (step > 0)
            StepIn();
        else
            StepOut();
    }
    return true;
}

bool ViewZoom::OnPinch(bool begin, int delta)
{
    if (begin)
        return false;
    const QScreen* shown = m_view.screen();
    const int screenHeight = shown ? shown->geometry().height() : 0;
    if (screenHeight <= 0)
        return false;
    // A change as long as the screen is high means 200 percentage points, cut towards zero to
    // steps of 10. On a screen 1000 pixels high, 120 pixels give 24 and so a step of 20, -120
    // gives -20, and anything under 50 pixels gives none.
    const int step = int(double(delta) * 200 / screenHeight / 10) * 10;
    if (step == 0)
        return false;
    // The zoom the picture is shown at: a live view's own, not the still zoom.
    const ZoomRatio zoom = DisplayRatio();
    // MulDiv rounds to the nearest whole number, so 2/3 counts as 67 percent.
    const int current = zoom.den != 0 ? MulDiv(zoom.num, 100, zoom.den) : 100;
    const int percent = current + step;
    // At 15 percent a step of -20 would give -5, which SetPercent would read as a fit mode. The
    // zoom then stays, though the pinch counts as handled.
    if (percent > 0)
        SetPercent(percent);
    return true;
}

ZoomRatio FitImageToMdiClient(const CScopeView* view, int width, int height, bool allowDeepZoom)
{
    const QMdiArea* mdi = nullptr;
    // The search climbs the parents, so the view must already be placed in its window for the MDI
    // area to be found.
    for (const QWidget* w = view; w && !mdi; w = w->parentWidget())
        mdi = qobject_cast<const QMdiArea*>(w);
    QSize area = mdi ? mdi->size() : QSize();
    // An MDI area without a size yet is treated like a missing one.
    if (area.isEmpty()) {
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry().size();
    }
    const QStyle* style = mdi ? mdi->style() : QApplication::style();
    FitArea fit;
    fit.width = area.width();
    fit.height = area.height();
    fit.marginWidth = DpiScaleX(kFitMargin);
    fit.marginHeight = DpiScaleY(kFitMargin);
    fit.captionHeight = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    return FitImageToArea(width, height, fit, allowDeepZoom);
}
