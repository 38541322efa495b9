#pragma once
// Reads the program's own image file: the image first, then the measurement block
// behind it, so that the window can show the image before the block is looked at.
// The first 14 bytes tell the three variants apart: a plain bitmap ("BM", reserved
// fields 0), a JPEG behind the tag "pjpjpjpjpj" and its length, and, for anything
// else, one bzip2 stream holding the bitmap, the block's length and the block.
//
// Failures carry the reader's own English texts; an empty text means the window
// closes without a message.

#include "imaging/PackedDib.h"
#include "view/LoadedImage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>

class TftBzip2Reader;

class TftFileReader
{
public:
    explicit TftFileReader(QString path);
    ~TftFileReader();
    TftFileReader(const TftFileReader&) = delete;
    TftFileReader& operator=(const TftFileReader&) = delete;

    // The image, or null with Error() saying why. Variant() is known from here on.
    DibHandle ReadImage();
    // 0 plain bitmap, 1 bzip2, 2 JPEG.
    int Variant() const { return m_variant; }
    QString Error() const { return m_error; }

    // After a successful ReadImage: the measurement block behind the image, as
    // stored (its contents are for the layers to check). The plain and JPEG
    // variants call a missing, cut or misframed block damaged and a read error of
    // the device absent; the bzip2 variant calls a stream that ends early absent.
    // The image stands either way.
    MeasurementBlockState ReadMeasurements(QByteArray* block);

private:
    DibHandle ReadPlain();
    DibHandle ReadBzip2();
    DibHandle ReadJpeg();
    void Fail(const QString& text) { m_error = text; }

    QString m_path;
    int m_variant = 0;
    QString m_error;
    QFile m_file;                     // the plain variant
    std::FILE* m_stream = nullptr;    // the bzip2 and JPEG variants
    std::unique_ptr<TftBzip2Reader> m_bzip2;
};
