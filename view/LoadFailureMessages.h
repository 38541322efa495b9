#pragma once
// What an image window says when a load gives it no image: the texts of its
// message boxes, in the order they are shown.

#include "view/LoadedImage.h"

#include <QString>
#include <QStringList>

// Empty for a failure that closes the window without a word (a ".tft" reader's
// silent refusal). `path` is the file or URL that was asked for.
QStringList LoadFailureMessages(const ImageLoadError& error, const QString& path);
