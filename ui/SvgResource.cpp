#include "ui/SvgResource.h"

#include "platform/KnownFolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QResource>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <unistd.h>

#include <cstring>

namespace {

// Start-up draws some fifty icons and cursors from the resources; parsing and
// drawing them took a tenth of the main window's construction. Each picture drawn
// is kept in the user's cache folder under a key made of the document's bytes,
// the size and the Qt version that drew it, so a changed document or library
// draws it anew.
constexpr char kMagic[8] = {'N', 'V', 'S', 'V', 'G', 'I', 'M', '1'};

struct CachedHeader
{
    char magic[8];
    qint32 width;
    qint32 height;
    quint64 pixelSum; // of the pixel bytes: a torn or damaged file is drawn again
};

// FNV-1a: the same value in every process (Qt's hashes are seeded per process).
quint64 SumOf(const void* data, qsizetype size, quint64 sum = 0xcbf29ce484222325ull)
{
    const auto* bytes = static_cast<const uchar*>(data);
    for (qsizetype i = 0; i < size; ++i)
        sum = (sum ^ bytes[i]) * 0x100000001b3ull;
    return sum;
}

QString CacheFolderForIcons()
{
    return CacheFolder(false) + QStringLiteral("/norvane/icons/");
}

// The key of a document: for one among the program's resources its stored bytes,
// read in place without inflating them; for a file its contents.
QString KeyOf(const QString& path, int width, int height)
{
    quint64 sum = 0;
    const QResource resource(path);
    if (resource.isValid() && resource.data()) {
        const int algorithm = int(resource.compressionAlgorithm());
        sum = SumOf(resource.data(), resource.size(), SumOf(&algorithm, sizeof algorithm));
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray document = file.readAll();
        sum = SumOf(document.constData(), document.size());
    }
    return QStringLiteral("%1-%2x%3-%4")
        .arg(sum, 16, 16, QLatin1Char('0'))
        .arg(width)
        .arg(height)
        .arg(QT_VERSION, 6, 16, QLatin1Char('0'));
}

QImage ReadCached(const QString& path, int width, int height)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    CachedHeader header;
    const qsizetype pixelBytes = qsizetype(width) * height * 4;
    if (bytes.size() != qsizetype(sizeof header) + pixelBytes)
        return {};
    std::memcpy(&header, bytes.constData(), sizeof header);
    const auto* pixels = reinterpret_cast<const uchar*>(bytes.constData()) + sizeof header;
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.width != width || header.height != height
        || header.pixelSum != SumOf(pixels, pixelBytes))
        return {};
    // 32-bit rows have no padding: the file holds the image's own bytes.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    std::memcpy(image.bits(), pixels, size_t(pixelBytes));
    return image;
}

// Written beside its place and renamed over it, so another copy of the program
// never reads half a file; a cache needs no flush to the disk.
void WriteCached(const QString& path, const QImage& image)
{
    if (!QDir().mkpath(CacheFolderForIcons()))
        return;
    QByteArray bytes(qsizetype(sizeof(CachedHeader)) + image.sizeInBytes(), Qt::Uninitialized);
    auto* pixels = reinterpret_cast<uchar*>(bytes.data()) + sizeof(CachedHeader);
    std::memcpy(pixels, image.constBits(), size_t(image.sizeInBytes()));
    CachedHeader header;
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.width = image.width();
    header.height = image.height();
    header.pixelSum = SumOf(pixels, bytes.size() - qsizetype(sizeof header));
    std::memcpy(bytes.data(), &header, sizeof header);
    const QString temporary = path + QStringLiteral(".%1").arg(::getpid());
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    const bool written = file.write(bytes) == bytes.size();
    file.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(temporary);
}

QImage Draw(const QByteArray& document, int width, int height)
{
    QSvgRenderer renderer(document);
    if (!renderer.isValid())
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    return image;
}

// Qt's SVG icon engine reads and parses the document as the icon is made, to
// learn whether it is valid, and again for every size it draws; a toolbar's icons
// were a tenth of the main window's construction. This one draws through the cache
// above and only when a size is asked for.
class SvgResourceIconEngine : public QIconEngine
{
public:
    explicit SvgResourceIconEngine(QString path) : m_path(std::move(path)) {}

    QIconEngine* clone() const override { return new SvgResourceIconEngine(m_path); }
    QString key() const override { return QStringLiteral("NorvaneSvgResource"); }
    bool isNull() override { return !QFile::exists(m_path); }

    // The documents are square: the largest square that fits, as Qt's engine
    // scales a document's own size.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = qMin(size.width(), size.height());
        return side > 0 ? QSize(side, side) : QSize();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        const QSize actual = actualSize(size, mode, state);
        if (actual.isEmpty())
            return {};
        const QString cacheKey = QStringLiteral("nvsvg:%1:%2:%3:%4").arg(m_path).arg(actual.width()).arg(int(mode)).arg(int(state));
        QPixmap pixmap;
        if (QPixmapCache::find(cacheKey, &pixmap))
            return pixmap;
        const QImage image = RenderSvgFile(m_path, actual.width(), actual.height());
        if (image.isNull())
            return {};
        pixmap = QPixmap::fromImage(image);
        // The style makes the disabled and selected looks, as for Qt's own icons.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QStyleOption option(0);
            option.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
            if (!generated.isNull())
                pixmap = generated;
        }
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        QSize size = rect.size();
        if (painter->device())
            size *= painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(size, mode, state));
    }

private:
    QString m_path;
};

} // namespace

QIcon SvgResourceIcon(const QString& path)
{
    return QIcon(new SvgResourceIconEngine(path));
}

QImage LoadSvgResourceBitmap(UINT resourceId, int width, int height)
{
    return RenderSvgFile(QStringLiteral(":/svg/%1.svg").arg(resourceId), width, height);
}

QImage RenderSvgFile(const QString& path, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    const QString key = KeyOf(path, width, height);
    if (key.isEmpty())
        return {};
    const QString cachePath = CacheFolderForIcons() + key;
    QImage image = ReadCached(cachePath, width, height);
    if (image.isNull()) {
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly))
            return {};
        image = Draw(source.readAll(), width, height);
        if (!image.isNull())
            WriteCached(cachePath, image);
    }
    return image;
}
