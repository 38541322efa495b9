/*
 * Runs one Save As from the proposed name to the filled record. The type list is built by asking
 * the library which formats can take the image, the dialog is started on a fitting type, and after
 * OK its results are copied out. Path and record are written only after that point.
 */
#include "dialogs/SaveAsDialog.h"

#include "core/BrandInfo.h"
#include "core/SaveFilter.h"
#include "dialogs/SaveDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/ImageFileInfo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"

#include <QFileInfo>

namespace {

// Whether the library can write the image in a format, asked with an otherwise
// empty record carrying the block.
bool CanSaveIn(const PackedDib* image, int format, std::uint32_t blockSize)
{
    ImageFileInfo probe;
    ClearImageFileInfo(probe);
    probe.format = format;
    probe.ExtraSize = blockSize;
    return Tessaro_CanSave(&probe, image) != 0;
}

// Writes only what the dialog decides; the record's other fields, such as ExtraSize, keep their
// values.
void TakeChoices(const CSaveDlg& dialog, ImageFileInfo& record)
{
    record.format = dialog.ChosenFormat();
    const TessaroOptions& chosen = dialog.FormatOptions();
    record.options.option = chosen.option;
    record.options.byte1 = chosen.byte1;
    record.options.byte2 = chosen.byte2;
    record.options.byte3 = chosen.byte3;
    record.options.byte4 = chosen.byte4;
    record.options.byte5 = chosen.byte5;
    record.options.byte6 = chosen.byte6;
    const SaveTrailingOptions& trailing = dialog.TrailingOptions();
    record.TftCompress = trailing.tftCompress;
    record.TftCompressRatio = trailing.tftCompressRatio;
    record.saveFlag = trailing.saveFlag;
    record.fitsCompression = trailing.fitsCompression;
    record.fitsStretch = trailing.fitsStretch;
}

// The lower-cased extension of the chosen name; a leading dot starts none.
QString ChosenExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    // "a.b.PNG" gives "png", while ".png" has its dot at position 0 and gives an empty string.
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

} // namespace

bool RunSaveAsDialog(const SaveTypes& types, const PackedDib* image, QString& path, ImageFileInfo& record, QWidget* parent)
{
    // Checked first, because the image is dereferenced below.
    if (!image)
        return false;
    const ProposedSaveName proposed = ProposeSaveName(types, path, record.ExtraSize);
    CSaveDlg dialog(types.telescopeFiles, SaveBitsPerChannel(*image), proposed.name, parent);
    const qsizetype slash = path.lastIndexOf('/');
    // "/a/b.tif" starts the dialog in "/a/"; a path without a slash leaves the dialog's own
    // folder.
    if (slash >= 0)
        dialog.setDirectory(path.left(slash + 1));
    dialog.SetFilterList(BuildSaveFilter(
        types.telescopeFiles, image->biCompression == 0,
        [&](int format) { return CanSaveIn(image, format, record.ExtraSize); },
        parlo_string(QStringLiteral("ids_allsupported")), parlo_string(QStringLiteral("ids_allfiles")) + QStringLiteral(" (*.*)")));
    // Searches the patterns that SetFilterList stored, so it has to follow that call.
    dialog.SelectInitialFilter(proposed.initialExtension);
    if (dialog.DoModal() != IDOK)
        return false;

    TakeChoices(dialog, record);
    path = dialog.PathName();
    const QString extension = ChosenExtension(path);
    // A name without an extension leaves the remembered one in place. SelectInitialFilter reads it
    // back as its last resort.
    if (!extension.isEmpty() && extension != QLatin1String("tft") && extension != QLatin1String("dng"))
        AppProfile().WriteString(QStringLiteral("titleext"), QStringLiteral("save"), extension);
    return true;
}
