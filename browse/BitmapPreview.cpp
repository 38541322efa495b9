/*
 * Decodes one picture at a time and paints it centred in a white, black-edged frame, or draws a
 * blue cross when none is held. LoadPreview picks the decoder from the file suffix and the mode
 * set at construction. It records the full picture size, from which paintEvent takes the
 * proportions, and which allocator made the pixels, which FreeImage needs. Loading, clearing and
 * destruction all release the old picture through FreeImage.
 */
#include "browse/BitmapPreview.h"

#include "browse/ThumbnailWorker.h"
#include "imagefiles/SerFile.h"
#include "imagefiles/fits/FitsReader.h"
#include "imaging/DibConvert.h"
#include "libs/tessaro/Tessaro.h"
#include "ui/DrawDib.h"
#include "ui/LibraryImage.h"

#include <QPainter>
#include <QPen>

namespace {

bool Matches(const QString& path, const char* suffix)
{
    return path.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive);
}

} // namespace

CBitmapPreview::CBitmapPreview(bool telescopeFiles, QWidget* parent) : QWidget(parent), m_telescopeFiles(telescopeFiles) {}

CBitmapPreview::~CBitmapPreview()
{
    FreeImage();
}

void CBitmapPreview::FreeImage()
{
    if (m_ownImage)
        DibFree(m_image);
    else
        Tessaro_Free(m_image);
    m_image = nullptr;
    m_ownImage = false;
    m_imageWidth = m_imageHeight = 0;
}

bool CBitmapPreview::LoadPreview(const QString& path)
{
    FreeImage();
    PackedDib* image = nullptr;
    bool own = true;
    if (m_telescopeFiles && Matches(path, ".ser")) {
        image = LoadSerFirstFrame(path);
    } else if (m_telescopeFiles && (Matches(path, ".fits") || Matches(path, ".fit"))) {
        image = ReadFitsImage(path);
    } else if (!m_telescopeFiles && Matches(path, ".tft")) {
        image = LoadBmpOrEmbeddedImage(path);
    } else {
        ImageFileInfo info;
        ClearImageFileInfo(info);
        info.options.openFlag = 1;   // the image only
        // The box is the widget's size at this moment; a later resize rescales the pixels already
        // decoded.
        info.reduceBoxWidth = width();
        info.reduceBoxHeight = height();
        image = Tessaro_Open(path, &info);
        own = false;
        if (image && IsHighDepthRgb(image)) {
            // The copy comes from the other allocator, so the library's block is freed here and
            // the flag switched. A null copy ends in the failure return below.
            PackedDib* copy = HighDepthTo24Bit(image);
            Tessaro_Free(image);
            image = copy;
            own = true;
        }
        if (image) {
            // A reduced decode keeps the file's size for the fields.
            m_image = image;
            m_ownImage = own;
            m_imageWidth = info.fullWidth > 0 ? info.fullWidth : image->biWidth;
            m_imageHeight = info.fullHeight > 0 ? info.fullHeight : std::abs(image->biHeight);
        }
    }
    if (image && !m_image) {
        m_image = image;
        m_ownImage = own;
        m_imageWidth = image->biWidth;
        m_imageHeight = std::abs(image->biHeight);
    }
    if (!m_image)
        return false;
    // paintEvent divides by these sizes, so a picture with a zero side is not kept.
    if (m_imageWidth != 0 && m_imageHeight != 0) {
        update();
        return true;
    }
    FreeImage();
    return false;
}

void CBitmapPreview::ClearPreview()
{
    FreeImage();
    update();
}

void CBitmapPreview::paintEvent(QPaintEvent*)
{
    const int cw = width();
    const int ch = height();
    if (cw <= 0 || ch <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, cw, ch), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRect(QRect(0, 0, cw - 1, ch - 1));
    if (m_image) {
        const int w = m_imageWidth;
        const int h = m_imageHeight;
        QRect dest;
        // The relatively longer side fills the frame. For 4000 x 3000 in a 200 x 200 widget, 1.33
        // > 1, so drawnHeight is 3000 * 200 / 4000 = 150 and the picture lands at (1, 25), 198 x
        // 150. The 64-bit product avoids overflow.
        if (float(w) / float(cw) > float(h) / float(ch)) {
            const int drawnHeight = int(std::int64_t(h) * cw / w);
            dest = QRect(1, (ch - drawnHeight) / 2, cw - 2, drawnHeight);
        } else {
            const int drawnWidth = int(std::int64_t(w) * ch / h);
            dest = QRect((cw - drawnWidth) / 2, 1, drawnWidth, ch - 2);
        }
        // The source is measured in decoded pixels, which can be fewer than m_imageWidth x
        // m_imageHeight after a reduced decode.
        const QRect source(0, 0, m_image->biWidth, std::abs(m_image->biHeight));
        DrawDib(m_image, painter, dest, source);
        return;
    }
    // 0xFF0000 as a GDI colour value: blue.
    painter.setPen(QPen(QColor(0, 0, 255), 2, Qt::SolidLine));
    painter.drawLine(0, 0, cw, ch);
    painter.drawLine(cw, 0, 0, ch);
}
