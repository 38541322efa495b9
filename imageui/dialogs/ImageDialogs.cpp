/*
 * Connects the image commands to the dialogs that carry them out. InstallImageDialogs fills the
 * command table with handlers that receive the view and pass it, with a dialog function, to a
 * Run... helper; the helper calls that function back with a context or an image slot. The small
 * functions in the unnamed namespace adapt the dialog classes to those callbacks: each builds a
 * dialog on the stack, runs it modally and returns its result. Color quantizing does more, since
 * it replaces the image in the slot and records the undo step itself.
 */
#include "imageui/dialogs/ImageDialogs.h"

#include "imaging/DibConvert.h"
#include "imaging/DibQuantize.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/3DDlg.h"
#include "imageui/dialogs/AdjustDialogs.h"
#include "imageui/dialogs/AutoClippingDlg.h"
#include "imageui/dialogs/ChoiceDialogs.h"
#include "imageui/dialogs/FilterDialogs.h"
#include "imageui/dialogs/FilterSheet.h"
#include "imageui/dialogs/HisDlg.h"
#include "imageui/dialogs/RangeDlg.h"
#include "imageui/dialogs/Curve3Dlg.h"
#include "imageui/dialogs/PseudoColorDlg.h"
#include "imageui/dialogs/RotateDlg.h"
#include "imageui/dialogs/ScaleDlg.h"
#include "imageui/dialogs/ThresholdDlg.h"
#include "res/CommandIds.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"

#include <QApplication>
#include <QPixmap>

namespace {

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// The graph's cursor: picture 111, hot spot in its middle.
QCursor GraphCursor()
{
    const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/111.svg"), 32, 32);
    // A picture that can't be rendered falls back to the stock cross, so the graph still gets a
    // precise pointer.
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(QPixmap::fromImage(picture), 16, 16);
}

QString QuantizeLabel(int bits)
{
    // The translated text is a template with one "%d"; it is filled in, never used
    // as a format of its own.
    QString label = Text(u"ids_pdcolorquantize");
    label.replace(QLatin1String("%d"), QString::number(bits));
    return label;
}

int AdjustColor(const ImageDialogContext& context)
{
    CAdjustColorDlg dialog(context, DialogParent());
    return dialog.DoModal();
}

int AdjustHms(const ImageDialogContext& context)
{
    CAdjustHmsDlg dialog(context, DialogParent());
    return dialog.DoModal();
}

int AdjustBrightnessContrast(const ImageDialogContext& context)
{
    CAdjustBCDlg dialog(context, DialogParent());
    return dialog.DoModal();
}

int AdjustGamma(const ImageDialogContext& context, int position, double gamma, double* finalGamma)
{
    CAdjustGammaDlg dialog(context, position, gamma, DialogParent());
    const int result = dialog.DoModal();
    // The caller's gamma is written on OK alone, so after a cancel it keeps the value it had
    // before.
    if (result == IDOK && finalGamma)
        *finalGamma = dialog.Gamma();
    return result;
}

int ChooseChannel(int initialChannel, int* channel)
{
    CColorDlg dialog(initialChannel, DialogParent());
    const int result = dialog.DoModal();
    if (result == IDOK && channel)
        *channel = dialog.Channel();
    return result;
}

// The unnamed size argument is not used; it is there to fit the callback that
// RunFilterSheetCommand takes.
int FilterSheet(const ImageDialogContext& context, const QString& caption, std::size_t, int page)
{
    return RunFilterSheet(context.slot, context.refresh, context.view, caption, page);
}

} // namespace

int RunColorBitsDialog(PackedDib** slot, CScopeView* view)
{
    // An absent slot or an empty one counts as "not changed". The view gets no such test: it must
    // be valid, because a successful run pushes to its document's undo history.
    if (!slot || !*slot)
        return 0;
    CClrQuantDlg dialog((*slot)->biBitCount, DialogParent());
    if (dialog.DoModal() != IDOK)
        return 0;
    const int bits = dialog.Bits();
    if (IsHighDepthRgb(*slot)) {
        // The conversion makes a separate image, and *slot stays untouched until every step has
        // worked. A failure on the way therefore leaves the document with its old image.
        DibHandle converted(HighDepthTo24Bit(*slot));
        if (!converted)
            return 0;
        // A target of 24 bits is already met by the conversion, so the quantizer is skipped.
        if (converted->biBitCount != bits) {
            // DibQuantizeColors takes the address of the pointer and may replace the image, so the
            // handle gives up ownership for the call. It takes back whatever `t` holds before
            // `done` is tested; that way the early return frees the image too.
            PackedDib* t = converted.release();
            const int done = DibQuantizeColors(&t, bits);
            converted.reset(t);
            if (!done)
                return 0;
        }
        DibFree(*slot);
        *slot = converted.release();
    } else if (!DibQuantizeColors(slot, bits)) {
        return 0;
    }
    // This comes after the slot has its final image, as the history is given the new picture along
    // with the label.
    view->Document()->Undo().Push(QuantizeLabel(bits), *slot, 0, 0);
    return 1;
}

void RunHistogramDialog(PackedDib* image)
{
    CHisDlg dialog(image, DialogParent());
    // The cursor must be set before DoModal, which returns when the dialog has closed.
    dialog.Graph()->SetGraphCursor(GraphCursor());
    dialog.DoModal();
}

void RunAutoClippingDialog(QWidget* parent)
{
    CAutoClippingDlg dialog(parent);
    dialog.DoModal();
}

// The handlers keep no state between calls: everything they need is reached through the view they
// are given when the command runs.
void InstallImageDialogs(ImageCommandTable& table)
{
    using R = ImageUpdateRule;
    RegisterImageCommands(table, {
        {ID_IMAGE_ADJUST_COLOR, true, R::U1,
         [](CScopeView* v) { RunAdjustDialog(v, &AdjustColor, [] { return Text(u"ids_pdcoloradj"); }); }, {}},
        {ID_IMAGE_ADJUST_HMS, true, R::U1,
         [](CScopeView* v) { RunAdjustDialog(v, &AdjustHms, [] { return Text(u"ids_pdhmsadj"); }); }, {}},
        {ID_IMAGE_ADJUST_BRIGHTNESS_CONTRAST, true, R::U1,
         [](CScopeView* v) { RunAdjustDialog(v, &AdjustBrightnessContrast, [] { return Text(u"ids_pdbcadj"); }); },
         {}},
        {ID_IMAGE_CURVE, true, R::U1, [](CScopeView* v) { RunHelperDialog(v, &RunCurveDialog, false); }, {}},
        {ID_IMAGE_EXTRACT_COLOR, true, R::U1, [](CScopeView* v) { RunChannelCommand(v, true, &ChooseChannel); }, {}},
        {ID_IMAGE_FILTER_COLOR, false, R::U1, [](CScopeView* v) { RunChannelCommand(v, false, &ChooseChannel); },
         {}},
        {ID_IMAGE_COLOR_QUANTIZE, false, R::U1, [](CScopeView* v) { RunColorBitsCommand(v, &RunColorBitsDialog); },
         {}},
        {ID_IMAGE_ROTATE_ARBITRARY, true, R::U1, [](CScopeView* v) { RunRotateDialogCommand(v, &RunRotateDialog); },
         {}},
        {ID_IMAGE_SIZE, true, R::U1, [](CScopeView* v) { RunHelperDialog(v, &RunImageSizeDialog, true); }, {}},
        {ID_IMAGE_HISTOGRAM, true, R::U11,
         [](CScopeView* v) {
             // This handler reaches into the document itself rather than through a helper, so it
             // has to check for an image first.
             if (v->HasImage())
                 RunHistogramDialog(v->Document()->Image());
         },
         {}},
        {ID_PROCESS_BINARY, true, R::U1, [](CScopeView* v) { RunHelperDialog(v, &RunThresholdDialog, false); }, {}},
        {ID_PROCESS_FILTER, true, R::U2, [](CScopeView* v) { RunFilterSheetCommand(v, &FilterSheet); }, {}},
        {ID_PROCESS_RANGE, true, R::U1, [](CScopeView* v) { RunHelperDialog(v, &RunRangeDialog, false); }, {}},
        {ID_PROCESS_PSEUDO_COLOR, true, R::U9,
         [](CScopeView* v) {
             // The block size is worked out inside the callback, so it describes the image the
             // document holds when the dialog opens.
             RunAdjustDialog(
                 v, [v](const ImageDialogContext& c) { return RunPseudoColorDialog(c, DibBlockSize(v->Document()->Image())); },
                 [] { return Text(u"ids_pdpseudocolor"); }, true);
         },
         {}},
        {ID_PROCESS_SURFACE_PLOT, true, R::U10, [](CScopeView* v) { RunSurfacePlotCommand(v, &RunSurfacePlot); }, {}},
        {ID_PROCESS_GAMMA, true, R::U1,
         [](CScopeView* v) {
             // Shared by the two lambdas below: the first stores the accepted gamma here and the
             // second reads it for the label. Both hold a reference to this local, so neither may
             // be called after the handler has returned.
             double gamma = 1.0;
             RunAdjustDialog(
                 v,
                 [&gamma](const ImageDialogContext& c) {
                     return AdjustGamma(c, 10, QStringLiteral("1.0").toDouble(), &gamma);
                 },
                 [&gamma] {
                     return QStringLiteral("%1: %2").arg(Text(u"ids_pdgammaadj"), QString::asprintf("%1.f", gamma));
                 });
         },
         {}},
    });
    // The filter commands go into the same table.
    InstallFilterDialogs(table);
}
