#pragma once
// What an image window says when a load gives it no image: the texts of its
// message boxes, in the order they are shown.

#include "view/LoadedImage.h"

#include <QString>
#include <QStringList>

// Empty only without a failure. Every box names the file or URL that was asked
// for (`path`) and, when it is known, the reason.
QStringList LoadFailureMessages(const ImageLoadError& error, const QString& path);
