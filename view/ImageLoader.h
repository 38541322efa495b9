#pragma once
// Reads the image an image window opens, without the window: the reader is chosen
// by what the window offers and by name as the program has always chosen it. A
// window with the telescope's files reads SER and FITS files with their own readers
// (a FITS file they refuse still goes to the library), any other reads the
// program's own ".tft" file, and every other name, and every URL whatever its name,
// goes to the image-file library; a URL is fetched into memory first.
//
// The loader says nothing to the user: what went wrong comes back typed in the
// result, and the measurement block comes back as the bytes stored, for the
// layers above to check and take.

#include "imagefiles/SerFile.h"
#include "view/LoadedImage.h"
#include "view/ViewServices.h"
#include "view/WindowOffers.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The readers of the telescope's own files. The program reads with those of
// imagefiles/; a test gives its own, and an empty entry fails as a file that
// cannot be read.
struct ImageFileReaders
{
    int (*readSerHeader)(const QString& path, SerState* state) = nullptr;
    PackedDib* (*readSerFrame)(SerState* state, int which) = nullptr;
    PackedDib* (*readFitsImage)(const QString& path) = nullptr;

    // The readers of imagefiles/.
    static ImageFileReaders Files();
};

class ImageLoader
{
public:
    // Fetches a URL into memory; the window supplies one that shows its progress.
    using UrlFetcher = std::function<UrlDownload(const QString& url)>;

    // `offers`: the window's files and whether it takes their measurement blocks.
    // Without a fetcher every URL fails to download.
    ImageLoader(const WindowOffers& offers, const ImageFileReaders& readers, UrlFetcher fetchUrl = {});

    // A file or URL.
    LoadedImage Load(const QString& path) const;
    // A file's bytes, read by the image-file library.
    LoadedImage LoadBytes(const QByteArray& bytes) const;

private:
    LoadedImage LoadUrl(const QString& url) const;
    LoadedImage LoadSer(const QString& path) const;
    // Null when the FITS reader refuses the file.
    DibHandle LoadFits(const QString& path) const;
    LoadedImage LoadTft(const QString& path) const;
    LoadedImage LoadWithLibrary(const QString& path) const;
    // The record for a library open: cleared, asking for an embedded measurement
    // block where the window measures.
    ImageFileInfo LibraryOpenRecord() const;
    // Takes the library's image and embedded block into the result.
    LoadedImage AdoptLibraryResult(PackedDib* libraryImage, ImageFileInfo record) const;

    bool m_telescopeFiles;
    bool m_measures;
    ImageFileReaders m_readers;
    UrlFetcher m_fetchUrl;
};
