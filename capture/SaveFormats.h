#pragma once
// The image formats automatic captures may be written in, as the save-format
// boxes of the capture pages list them ("ext (NAME)").

#include <QStringList>

class QWidget;

// Every writable format of the image-file library that suits automatic capture
// (and, in the ordinary edition, carries EXIF), in the library's order; then
// "fit (FITS)" in the astronomy edition, or "bmp (BMP)" in the ordinary edition
// when ("Auto", "BMP") is set.
QStringList BuildSaveFormatList();

// The image-file library's format id of the entry chosen in the page's format box
// (control 1015): its text up to the first blank. 0 for an extension the library
// does not know, "fit" among them, and for a page without the box.
int GetSelectedSaveFormat(const QWidget* page);
