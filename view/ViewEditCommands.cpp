// The Edit commands of the view: Cut, Copy, Paste and Delete with their
// predicates, the copy of the picture to the clipboard, the image's resolution and
// DPI, and the commands that only need enabling here.

#include "view/ViewEditCommands.h"

#include "core/BrandInfo.h"
#include "core/Magnifications.h"
#include "dialogs/DpiDlg.h"
#include "dialogs/ResDlg.h"
#include "imagefiles/SerFile.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/ObjectClipboard.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/MessageBox.h"
#include "res/CommandIds.h"
#include "ui/DibMimeData.h"
#include "ui/Texts.h"
#include "view/MouseMode.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewPicture.h"
#include "view/ImageDocument.h"
#include "view/ViewCommandSet.h"
#include "view/ViewMouseMode.h"
#include "view/ViewPanes.h"
#include "view/ViewSelection.h"
#include "view/ViewSerCommands.h"
#include "view/ViewServices.h"
#include "view/ViewTools.h"
#include "view/ViewZoom.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr double kMetresPerInch = 0.0254;
constexpr double kMicrometresPerMetre = 1e6;

// Dots per inch and pixels per metre, each rounded to the nearest whole number and
// held within the 32-bit range the image header and the dialog keep.
std::int32_t RoundToInt32(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(std::lround(value));
}
std::int32_t DotsPerInch(std::int32_t pixelsPerMetre) { return RoundToInt32(pixelsPerMetre * kMetresPerInch); }
std::int32_t PixelsPerMetre(std::int32_t dotsPerInch) { return RoundToInt32(dotsPerInch / kMetresPerInch); }

// The part of a bottom-up image under a rectangle of top-down image rows, as a new
// image with the same bit count and colour table; null when the rectangle holds no
// pixel or memory runs out.
PackedDib* CopyDibRect(const PackedDib* dib, const QRect& rect)
{
    const QRect inside = rect & QRect(0, 0, dib->biWidth, std::abs(dib->biHeight));
    if (inside.isEmpty())
        return nullptr;
    PackedDib* part = DibCreate(inside.width(), inside.height(), dib->biBitCount, DibColorTableSize(dib));
    if (!part)
        return nullptr;
    if (const std::uint32_t colours = DibColorTableSize(dib))
        std::memcpy(DibColorTable(part), DibColorTable(dib), colours * sizeof(RGBQUAD));
    part->biXPelsPerMeter = dib->biXPelsPerMeter;
    part->biYPelsPerMeter = dib->biYPelsPerMeter;
    const int bits = DibStorageBits(dib->biBitCount);
    for (int y = 0; y < inside.height(); ++y) {
        const std::uint8_t* from = DibRow(dib, inside.top() + y);
        std::uint8_t* to = DibRow(part, y);
        if (bits % 8 == 0) {
            std::memcpy(to, from + std::size_t(inside.left()) * std::size_t(bits / 8),
                        std::size_t(inside.width()) * std::size_t(bits / 8));
            continue;
        }
        // 1 and 4 bits: pixel by pixel, most significant bits first.
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int x = 0; x < inside.width(); ++x) {
            const int sx = inside.left() + x;
            const unsigned value = (from[sx / perByte] >> (8 - bits * (sx % perByte + 1))) & mask;
            to[x / perByte] |= std::uint8_t(value << (8 - bits * (x % perByte + 1)));
        }
    }
    return part;
}

// The resolution dialog's choices: the defined length units after the pixel and the
// calibrated magnifications. The dialog counts in micrometres, the unit table in
// units per metre.
ResolutionChoices CurrentResolutionChoices()
{
    ResolutionChoices choices;
    const int defined = DefinedUnitCount();
    for (int i = 1; i < defined; ++i) {
        const LengthUnit& unit = LengthUnitTable[std::size_t(i)];
        if (unit.used && unit.factor > 0)
            choices.units.append({unit.name, unit.abbreviation, kMicrometresPerMetre / unit.factor});
    }
    for (const MagEntry& entry : Magnifications()) {
        if (entry.name[0] && entry.resolution > 0)
            choices.magnifications.append({QString::fromUtf16(entry.name), entry.resolution});
    }
    choices.decimalPlaces = MeasureOptions().decimals;
    return choices;
}

} // namespace

ViewEditCommands::ViewEditCommands(CScopeView& view) : ViewCollaborator(view)
{
    Register();
}

void ViewEditCommands::Register()
{
    m_view.OnCommand(ViewCommandContext::View, ID_EDIT_CUT, [this] { OnEditCut(); });
    m_view.OnCommand(ViewCommandContext::View, ID_EDIT_COPY, [this] { OnEditCopy(); });
    m_view.OnCommand(ViewCommandContext::View, ID_EDIT_PASTE, [this] { OnEditPaste(); });
    m_view.OnCommand(ViewCommandContext::View, ID_EDIT_DELETE, [this] { OnEditDelete(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_CUT, [this](CommandUi& ui) { ui.Enable(CanCutOrDelete()); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_COPY, [this](CommandUi& ui) { ui.Enable(CanCopy()); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_PASTE, [this](CommandUi& ui) { ui.Enable(CanPaste()); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_EDIT_DELETE, [this](CommandUi& ui) {
        ui.Enable(m_view.Picture().CanDelete(CanCutOrDelete()));
    });

    m_view.OnCommand(ViewCommandContext::View, ID_IMAGE_RESOLUTION, [this] { OnImageResolution(); });
    m_view.OnCommand(ViewCommandContext::View, ID_IMAGE_DPI, [this] { OnImageDpi(); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_IMAGE_RESOLUTION, [this](CommandUi& ui) { ui.Enable(m_view.CanEditImage()); });
    m_view.OnUpdateCommand(ViewCommandContext::View, ID_IMAGE_DPI, [this](CommandUi& ui) { ui.Enable(m_view.CanEditImage()); });

    // Processing commands the image processing carries out, enabled here.
    for (UINT id : {ID_IMAGE_COLOR_QUANTIZE, ID_IMAGE_FILTER_COLOR, ID_IMAGE_INVERT, ID_IMAGE_FLIP_HORIZONTAL,
                    ID_IMAGE_FLIP_VERTICAL})
        m_view.OnUpdateCommand(ViewCommandContext::View, id, [this](CommandUi& ui) { ui.Enable(m_view.CanEditImage()); });

    // The other 100 % commands: the zoom menu's and Ctrl+1.
    for (UINT id : {ID_ZOOM_100, ID_ZOOM_KEY_100})
        m_view.OnCommand(ViewCommandContext::View, id, [this] {
            if (m_view.HasContent())
                m_view.Zooming().SetPercent(100);
        });
}

// --- Edit commands ---------------------------------------------------------------

bool ViewEditCommands::CanCutOrDelete() const
{
    if (!m_view.HasActiveLayer())
        return false;
    const int current = LayerSetCurrentLayer(&m_view.Document()->Layers());
    return !LayerSetGetLayer(&m_view.Document()->Layers(), current) || !LayerSetSelectionEmpty(&m_view.Document()->Layers());
}

bool ViewEditCommands::CanCopy() const
{
    // A live picture copies a frame grabbed for the copy.
    return m_view.Picture().CanCopy(CanCopyFromDocument());
}

bool ViewEditCommands::CanCopyFromDocument() const
{
    if (!m_view.Measures() || !m_view.HasActiveLayer())
        return m_view.Document()->Image() != nullptr;
    const int current = LayerSetCurrentLayer(&m_view.Document()->Layers());
    return !LayerSetGetLayer(&m_view.Document()->Layers(), current) || !LayerSetSelectionEmpty(&m_view.Document()->Layers());
}

bool ViewEditCommands::CanPaste() const
{
    const bool available = m_view.Measures() && ClipboardHasObjects();
    if (!m_view.Measures() || !m_view.HasActiveLayer())
        return LayerSetLayerTotal(&m_view.Document()->Layers()) == 0 && available;
    return LayerSetGetLayer(&m_view.Document()->Layers(), LayerSetCurrentLayer(&m_view.Document()->Layers())) && available;
}

void ViewEditCommands::OnEditCut() { DeleteSelectedObjects(true); }

void ViewEditCommands::DeleteSelectedObjects(bool cut)
{
    if (!m_view.HasActiveLayer())
        return;
    if (m_view.Measures())
        LayerSetDeleteSelection(&m_view.Document()->Layers(), cut);
    m_view.Panes().RefreshLineProfile();
}

void ViewEditCommands::OnEditDelete()
{
    // A SER movie's view deletes the frame shown.
    m_view.Picture().RunDelete([this] { DeleteSelectedObjects(false); }, [this] { DeleteMovieFrame(); });
}

void ViewEditCommands::DeleteMovieFrame()
{
    if (!m_view.Picture().CanDelete(false))
        return;
    if (AfxMessageBox(Text(u"ids_pddeletesure"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!DeleteSerFrames(&m_view.Document()->Ser()))
        return;
    m_view.Frame()->ShowSeekSlider(m_view.Document()->Ser().frameCount);
    m_view.Commands().Ser().OnNextSerFrame();
}

void ViewEditCommands::OnEditCopy()
{
    if (m_view.HasActiveLayer()) {
        if (m_view.Measures())
            LayerSetCopySelection(&m_view.Document()->Layers());
        return;
    }
    CopyImageToClipboard();
}

void ViewEditCommands::CopyImageToClipboard()
{
    DibHandle grabbed;
    const PackedDib* source = m_view.Picture().CopySource(grabbed);
    if (!source)
        return;
    QRect part(0, 0, source->biWidth, std::abs(source->biHeight));
    if (m_view.Selection().IsActive()) {
        const QRect selection = m_view.Selection().PixelRect();
        // A live selection counts only while it lies within the frame.
        if (m_view.ShowsOwnImage() || part.contains(selection))
            part &= selection;
    }
    CopyDibRectToClipboard(source, part);
}

void ViewEditCommands::OnEditPaste()
{
    if (m_view.Measures() && m_view.HasActiveLayer()) {
        LayerSetPaste(&m_view.Document()->Layers());
        m_view.Panes().RefreshLineProfile();
        return;
    }
    if (LayerSetLayerTotal(&m_view.Document()->Layers()) > 0)
        return;
    LayerSetAddDefaultLayer(&m_view.Document()->Layers());
    if (LayerSetCurrentLayer(&m_view.Document()->Layers()) != -1 && m_view.Measures())
        LayerSetPaste(&m_view.Document()->Layers());
    m_view.Panes().RefreshLineProfile();
    if (m_view.HasContent() && LayerSetLayerTotal(&m_view.Document()->Layers()) > 0) {
        // The pasted objects are ready to be moved: object selection in drawing mode.
        m_view.Tools().SetMouseMode(MouseModeTool);
        m_view.MouseMode().Set(MouseModeTool);
        m_view.Tools().ChooseKind(kShapeKindSelect);
        if (LayerSetCurrentLayer(&m_view.Document()->Layers()) == -1)
            LayerSetMakeLayerCurrent(&m_view.Document()->Layers(), 0);
        m_view.viewport()->update();
    }
}

bool CopyDibRectToClipboard(const PackedDib* dib, const QRect& rect)
{
    if (!dib)
        return false;
    DibHandle part(CopyDibRect(dib, rect));
    if (!part)
        return false;
    auto data = std::make_unique<QMimeData>();
    if (!SetDibMimeData(data.get(), part.get()))
        return false;
    // The picture in Qt's own form as well, for programs that do not read BMP; deep
    // images have none.
    const QImage picture = QImage::fromData(data->data(kDibMimeType), "BMP");
    if (!picture.isNull())
        data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data.release());
    return true;
}

// --- Resolution and DPI ------------------------------------------------------------

void ViewEditCommands::OnImageResolution()
{
    if (!m_view.CanEditImage())
        return;
    CResDlg dialog(m_view.Document()->Resolution(), CurrentResolutionChoices(), &m_view);
    if (dialog.DoModal() != IDOK)
        return;
    if (std::fabs(dialog.Value() - m_view.Document()->Resolution()) >= DBL_EPSILON)
        m_view.SetCalibration(dialog.Value());
}

void ViewEditCommands::OnImageDpi()
{
    if (!m_view.CanEditImage())
        return;
    // The header keeps pixels per metre; the dialog shows and takes dots per inch.
    const std::int32_t shown = DotsPerInch(m_view.Document()->Image()->biXPelsPerMeter);
    CDpiDlg dialog(shown, &m_view);
    if (dialog.DoModal() != IDOK || dialog.Value() == shown)
        return;
    const std::int32_t pixelsPerMetre = PixelsPerMetre(dialog.Value());
    m_view.Document()->Image()->biXPelsPerMeter = pixelsPerMetre;
    m_view.Document()->Image()->biYPelsPerMeter = pixelsPerMetre;
    m_view.Document()->SetImageModifiedFlag(true);
}

