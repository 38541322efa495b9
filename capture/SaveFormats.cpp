/*
 * Lists the image formats offered for automatic capture and turns the chosen entry back into a
 * format id. Entries are written as "ext (NAME)" and read back by cutting at the first blank, so
 * the extension has to stay in front and hold no blank itself.
 */
#include "capture/SaveFormats.h"

#include "core/ImageFormatRules.h"
#include "capture/CaptureSettings.h"
#include "libs/tessaro/FormatRecords.h"
#include "platform/ProfileStore.h"

#include <QComboBox>
#include <QWidget>

namespace {

constexpr int kFormatBoxId = 1015;

} // namespace

QStringList BuildSaveFormatList(bool telescopeFiles)
{
    QStringList list;
    // A record with format 0 ends the table, and a null table simply adds nothing.
    for (const TessaroFmtRecord* r = Tessaro_FmtInfo(); r && r->format != 0; ++r) {
        if (r->capability < 0x80 || !(r->flags & TESSARO_FMT_AUTOCAPTURE))
            continue;
        if (!telescopeFiles && !Tessaro_SupportExif(r->format))
            continue;
        list << QStringLiteral("%1 (%2)").arg(QString::fromLatin1(r->ext), QString::fromLatin1(r->name));
    }
    if (telescopeFiles)
        list << QStringLiteral("fit (FITS)");
    else if (AppProfile().GetInt(QStringLiteral("Auto"), QStringLiteral("BMP"), 0) != 0)
        list << QStringLiteral("bmp (BMP)");
    return list;
}

int GetSelectedSaveFormat(const QWidget* page)
{
    // The box is found by its object name, which is the control id written in decimal.
    const auto* box = page ? page->findChild<QComboBox*>(QString::number(kFormatBoxId)) : nullptr;
    if (!box)
        return 0;
    QString text = box->currentText();
    // An entry such as "tif (TIFF)" is cut to "tif", the form the extension lookup takes.
    TruncateAtFirstBlank(text);
    return ImageFormatFromExtension(text);
}
