#pragma once
// The image formats automatic captures may be written in, as the save-format
// boxes of the capture pages list them ("ext (NAME)").

#include <QStringList>

class QWidget;

// Every writable format of the image-file library that suits automatic capture
// (and, for the microscopy program, carries EXIF), in the library's order; then
// "fit (FITS)" for the telescope program (`telescopeFiles`), or "bmp (BMP)" for
// the microscopy program when ("Auto", "BMP") is set.
QStringList BuildSaveFormatList(bool telescopeFiles);

// The image-file library's format id of the entry chosen in the page's format box
// (control 1015): its text up to the first blank. 0 for an extension the library
// does not know, "fit" among them, and for a page without the box.
int GetSelectedSaveFormat(const QWidget* page);
