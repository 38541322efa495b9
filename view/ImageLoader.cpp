/*
 * Turns a path, a URL or plain bytes into a LoadedImage whose error is filled when no image came
 * out. Load picks the road by the URL test, the telescope flag and the name, in that order.
 * Downloaded bytes, and FITS files their own reader refuses, end at the image-file library. Both
 * library opens work in the same steps: LibraryOpenRecord prepares the record, the library fills
 * it, and AdoptLibraryResult takes the image, copies the measurement block and frees the library's
 * own.
 */
#include "view/ImageLoader.h"

#include "imagefiles/fits/FitsReader.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/FileNames.h"
#include "ui/LibraryImage.h"
#include "view/TftFileReader.h"

#include <utility>

namespace {

LoadedImage Failed(ImageSource source, LoadFailure failure, QString reason = {})
{
    LoadedImage result;
    result.source = source;
    result.error = ImageLoadError{failure, std::move(reason)};
    return result;
}

// Only -2 and -3 have failures of their own; any other code, such as the -1 LoadSer uses for an
// absent reader, counts as a file that cannot be opened.
LoadFailure SerHeaderFailure(int result)
{
    switch (result) {
    case -2: return LoadFailure::SerDamaged;
    case -3: return LoadFailure::SerUnsupportedFormat;
    default: return LoadFailure::SerUnopenable;
    }
}

} // namespace

ImageFileReaders ImageFileReaders::Files()
{
    return {&ReadSerHeader, &ReadSerFrame, &ReadFitsImage};
}

ImageLoader::ImageLoader(const WindowOffers& offers, const ImageFileReaders& readers, UrlFetcher fetchUrl)
    : m_telescopeFiles(offers.saveTypes.telescopeFiles), m_measures(offers.measures), m_readers(readers), m_fetchUrl(std::move(fetchUrl))
{
}

LoadedImage ImageLoader::Load(const QString& path) const
{
    if (IsUrl(path))
        return LoadUrl(path);
    if (m_telescopeFiles && PathMatchSpecNoCase(path, QStringLiteral("*.ser")))
        return LoadSer(path);
    if (m_telescopeFiles && PathMatchSpecNoCase(path, QStringLiteral("*.fit;*.fits"))) {
        // A FITS file the FITS reader refuses may still be one the library reads.
        if (DibHandle image = LoadFits(path)) {
            LoadedImage result;
            result.source = ImageSource::Fits;
            result.image = std::move(image);
            return result;
        }
    }
    // With the telescope's files a ".tft" name passes this test by and goes to the library.
    if (!m_telescopeFiles && PathMatchSpecNoCase(path, QStringLiteral("*.tft")))
        return LoadTft(path);
    return LoadWithLibrary(path);
}

LoadedImage ImageLoader::LoadBytes(const QByteArray& bytes) const
{
    // Empty input is told apart from bytes the library refuses, so a download that arrives with
    // nothing in it ends as NoData.
    if (bytes.isEmpty())
        return Failed(ImageSource::Library, LoadFailure::NoData);
    ImageFileInfo record = LibraryOpenRecord();
    PackedDib* image = Tessaro_OpenMemory(bytes.constData(), std::size_t(bytes.size()), &record);
    return AdoptLibraryResult(image, record);
}

LoadedImage ImageLoader::LoadUrl(const QString& url) const
{
    // Whatever its name ends in, what a URL delivers goes to the library.
    const UrlDownload download = m_fetchUrl ? m_fetchUrl(url) : UrlDownload{};
    switch (download.outcome) {
    case UrlDownload::Outcome::Received:
        return LoadBytes(download.data);
    case UrlDownload::Outcome::Cancelled:
        return Failed(ImageSource::Library, LoadFailure::DownloadCancelled);
    case UrlDownload::Outcome::Failed:
        break;
    }
    return Failed(ImageSource::Library, LoadFailure::DownloadFailed, download.errorText);
}

LoadedImage ImageLoader::LoadSer(const QString& path) const
{
    LoadedImage result;
    result.source = ImageSource::Ser;
    // The header goes straight into the result's state, which the frame reader then needs; zero
    // and positive codes both count as success.
    const int header = m_readers.readSerHeader ? m_readers.readSerHeader(path, &result.ser) : -1;
    if (header < 0)
        return Failed(ImageSource::Ser, SerHeaderFailure(header));
    result.image.reset(m_readers.readSerFrame ? m_readers.readSerFrame(&result.ser, 0) : nullptr);
    // A movie whose first frame cannot be read would leave its window empty; it
    // fails like any other load (the movie closes with the dropped state).
    if (!result.image)
        return Failed(ImageSource::Ser, LoadFailure::SerFrameUnreadable);
    return result;
}

DibHandle ImageLoader::LoadFits(const QString& path) const
{
    // A null handle is no error yet: Load takes it as the sign to try the library.
    return DibHandle(m_readers.readFitsImage ? m_readers.readFitsImage(path) : nullptr);
}

LoadedImage ImageLoader::LoadTft(const QString& path) const
{
    TftFileReader reader(path);
    LoadedImage result;
    result.source = ImageSource::Tft;
    result.image = reader.ReadImage();
    // The variant is kept for refused files too, while measurements are read only once there is an
    // image.
    result.tftVariant = reader.Variant();
    if (result.image)
        result.measurementState = reader.ReadMeasurements(&result.measurements);
    else
        result.error = ImageLoadError{LoadFailure::TftRefused, reader.Error()};
    return result;
}

LoadedImage ImageLoader::LoadWithLibrary(const QString& path) const
{
    ImageFileInfo record = LibraryOpenRecord();
    PackedDib* image = Tessaro_Open(path, &record);
    return AdoptLibraryResult(image, record);
}

ImageFileInfo ImageLoader::LibraryOpenRecord() const
{
    // ExtraSize works both ways: 1 asks for the embedded block, and after the open the same field
    // is read as the byte count of ExtraData.
    ImageFileInfo record;
    ClearImageFileInfo(record);
    if (m_measures)
        record.ExtraSize = 1;
    return record;
}

LoadedImage ImageLoader::AdoptLibraryResult(PackedDib* libraryImage, ImageFileInfo record) const
{
    LoadedImage result;
    result.source = ImageSource::Library;
    result.image.reset(AdoptLibraryImage(libraryImage));
    // The size alone proves nothing, since the request may have set it to 1; the pointer must be
    // there too.
    if (result.image && record.ExtraData && record.ExtraSize != 0) {
        // QByteArray makes its own copy of the bytes here, so the block can be freed below.
        result.measurements = QByteArray(static_cast<const char*>(record.ExtraData), qsizetype(record.ExtraSize));
        result.measurementState = MeasurementBlockState::Read;
    }
    // The library's block is released on every path; the record handed back
    // points at nothing of the library's.
    Tessaro_Free(record.ExtraData);
    record.ExtraData = nullptr;
    record.ExtraSize = 0;
    if (!result.image)
        result.error = ImageLoadError{LoadFailure::LibraryRefused, record.Error()};
    result.fileInfo = record;
    return result;
}
