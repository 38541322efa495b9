#pragma once
// The preview area of the open dialog: decodes a file with the readers the
// thumbnails use and paints it fitted into a white frame, or a blue cross when
// there is nothing to show.

#include "imaging/PackedDib.h"

#include <QWidget>

class CBitmapPreview : public QWidget
{
    Q_OBJECT
public:
    // `telescopeFiles`: SER movies and FITS images are read by the program's own
    // readers (the telescope program), else its own ".tft" files are.
    explicit CBitmapPreview(bool telescopeFiles, QWidget* parent = nullptr);
    ~CBitmapPreview() override;

    // True when an image of non-zero size was loaded.
    bool LoadPreview(const QString& path);
    // Frees the image and repaints.
    void ClearPreview();

    QSize sizeHint() const override { return minimumSize(); }

    const PackedDib* Image() const { return m_image; }
    int ImageWidth() const { return m_imageWidth; }
    int ImageHeight() const { return m_imageHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FreeImage();

    const bool m_telescopeFiles;
    PackedDib* m_image = nullptr;
    bool m_ownImage = false;   // from our own readers (DibFree), else the library's (Tessaro_Free)
    int m_imageWidth = 0;
    int m_imageHeight = 0;
};
