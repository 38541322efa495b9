/*
 * Connects the image commands to their dialogs by filling the shared table of function pointers.
 * InstallImageDialogs has to run before a command looks up its entry. Small adapters open a dialog
 * class modally and pass its result back, while RunColorBitsDialog also replaces the image and
 * records the undo step.
 */
#include "imaging/dialogs/ImageDialogs.h"

#include "imaging/DibConvert.h"
#include "imaging/DibQuantize.h"
#include "imaging/commands/ImageCommandDialogs.h"
#include "imaging/dialogs/3DDlg.h"
#include "imaging/dialogs/AdjustDialogs.h"
#include "imaging/dialogs/AutoClippingDlg.h"
#include "imaging/dialogs/ChoiceDialogs.h"
#include "imaging/dialogs/FilterDialogs.h"
#include "imaging/dialogs/FilterSheet.h"
#include "imaging/dialogs/HisDlg.h"
#include "imaging/dialogs/RangeDlg.h"
#include "imaging/dialogs/Curve3Dlg.h"
#include "imaging/dialogs/PseudoColorDlg.h"
#include "imaging/dialogs/RotateDlg.h"
#include "imaging/dialogs/ScaleDlg.h"
#include "imaging/dialogs/ThresholdDlg.h"
#include "ui/SvgResource.h"
#include "ui/Texts.h"
#include "view/UndoHistory.h"

#include <QApplication>
#include <QPixmap>

namespace {

// Asked afresh at each opening, so a dialog lies over whichever window is active then. It may be
// null, which Qt accepts as no parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

// The graph's cursor: picture 111, hot spot in its middle.
QCursor GraphCursor()
{
    // Rendered at 32 x 32 so that the hot spot at (16, 16) is the middle; if the picture cannot be
    // rendered, the standard cross stands in.
    const QImage picture = RenderSvgFile(QStringLiteral(":/cursors/111.svg"), 32, 32);
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    return QCursor(QPixmap::fromImage(picture), 16, 16);
}

QString QuantizeLabel(int bits)
{
    // The translated text is a template with one "%d"; it is filled in, never used
    // as a format of its own.
    QString label = Text(u"ids_pdcolorquantize");
    // A text without the mark comes back unchanged.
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
    // Read while the dialog object still exists; on any other result the caller's value is left
    // alone.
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

// The block size is accepted only to fit the table's signature; RunFilterSheet is not given it.
int FilterSheet(const ImageDialogContext& context, const QString& caption, std::size_t, int page)
{
    return RunFilterSheet(context.slot, context.refresh, context.view, caption, page);
}

} // namespace

// Returns 1 only when the slot holds the new image and the undo entry has been pushed; cancelling
// or failing gives 0.
int RunColorBitsDialog(PackedDib** slot, CScopeView* view)
{
    if (!slot || !*slot)
        return 0;
    CClrQuantDlg dialog((*slot)->biBitCount, DialogParent());
    if (dialog.DoModal() != IDOK)
        return 0;
    const int bits = dialog.Bits();
    if (IsHighDepthRgb(*slot)) {
        // A high-depth image is reduced on a separate copy, so a failure in this branch leaves the
        // slot's image untouched.
        DibHandle converted(HighDepthTo24Bit(*slot));
        if (!converted)
            return 0;
        // If the user chose the depth that the conversion already produced, there is nothing left
        // to quantize.
        if (converted->biBitCount != bits) {
            // The quantizer works through a pointer to a pointer and may swap the image. The
            // handle therefore lets go first and takes back whatever is there before the result is
            // tested, so a failure still frees it.
            PackedDib* t = converted.release();
            const int done = DibQuantizeColors(&t, bits);
            converted.reset(t);
            if (!done)
                return 0;
        }
        // The old image is freed only now that its replacement is complete.
        DibFree(*slot);
        *slot = converted.release();
    } else if (!DibQuantizeColors(slot, bits)) {
        return 0;
    }
    // Must come after the slot is updated, because the history is given the new image.
    UndoHistoryPush(view, QuantizeLabel(bits), *slot, 0, 0);
    return 1;
}

void RunHistogramDialog(PackedDib* image)
{
    CHisDlg dialog(image, DialogParent());
    // Set before DoModal, which does not return until the dialog is closed.
    dialog.Graph()->SetGraphCursor(GraphCursor());
    dialog.DoModal();
}

// The caller supplies the parent here, and the function is not entered in the table.
void RunAutoClippingDialog(QWidget* parent)
{
    CAutoClippingDlg dialog(parent);
    dialog.DoModal();
}

void InstallImageDialogs()
{
    // A reference to the shared table, so the assignments take effect for every user of it.
    ImageCommandDialogs& d = ImageDialogEntries();
    d.adjustColor = &AdjustColor;
    d.adjustHms = &AdjustHms;
    d.adjustBrightnessContrast = &AdjustBrightnessContrast;
    d.adjustGamma = &AdjustGamma;
    d.chooseChannel = &ChooseChannel;
    d.runColorBitsDialog = &RunColorBitsDialog;
    d.runHistogramDialog = &RunHistogramDialog;
    d.runRangeDialog = &RunRangeDialog;
    d.runThresholdDialog = &RunThresholdDialog;
    d.rotate = &RunRotateDialog;
    d.pseudoColor = &RunPseudoColorDialog;
    d.runCurveDialog = &RunCurveDialog;
    d.runImageSizeDialog = &RunImageSizeDialog;
    d.filterSheet = &FilterSheet;
    d.surfacePlot = &RunSurfacePlot;
    InstallFilterDialogs();
}
