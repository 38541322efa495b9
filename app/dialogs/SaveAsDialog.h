#pragma once
// Save As: the save dialog over the formats the image can be written in, started
// on a name and type that can keep the image's measurements, and the user's
// choices taken into the file record.

#include "app/Edition.h"
#include "imaging/PackedDib.h"

#include <QString>

class QWidget;
struct ImageFileInfo;

// True when the user confirmed a name: `path` holds it and the record its format,
// options and trailing options. The chosen extension is remembered for the next
// Save As ("titleext", "save") unless it is "tft" or "dng". The edition decides
// the file types offered.
bool RunSaveAsDialog(Edition edition, const PackedDib* image, QString& path, ImageFileInfo& record,
                     QWidget* parent = nullptr);
