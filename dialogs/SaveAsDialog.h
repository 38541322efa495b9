#pragma once
// Save As: the save dialog over the formats the image can be written in, started
// on a name and type that can keep the image's measurements, and the user's
// choices taken into the file record.

#include "core/SaveTypes.h"
#include "imaging/PackedDib.h"

#include <QString>

class QWidget;
struct ImageFileInfo;

// True when the user confirmed a name: `path` holds it and the record its format,
// options and trailing options. The chosen extension is remembered for the next
// Save As ("titleext", "save") unless it is "tft" or "dng". `types` decide the
// file types offered and the one proposed.
bool RunSaveAsDialog(const SaveTypes& types, const PackedDib* image, QString& path, ImageFileInfo& record,
                     QWidget* parent = nullptr);
