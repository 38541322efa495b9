#pragma once
// What saving from the views asks of the parts above them: the application's state
// for automatic names, opening a rendered image in a new window, the target and
// image type of a capture. The application fills the table at start-up; an empty
// entry is a part that is not there yet, and the view behaves as documented beside
// each entry. What live windows ask of the camera pane is in
// view/LiveWindowServices.h.

#include "imaging/PackedDib.h"

#include <QByteArray>
#include <QString>


class CScopeFrame;
struct AutoSaveState;
struct ImageMetadata;

struct SaveServices
{
    // The application's naming state for automatic names. Required for quick saves.
    AutoSaveState (*autoSaveState)() = nullptr;
    // Opens an image in a new image window, which takes it.
    bool (*openDibInImageWindow)(DibHandle image, double resolution, const ImageMetadata* metadata,
                                 bool captured) = nullptr;
    // Opens a capture in a new unsaved window with its measurement block and
    // metadata, at the magnification's resolution scaled by b / a and the zoom
    // given; it takes the image.
    void (*showCapturedImage)(DibHandle image, const QByteArray& measurements, const ImageMetadata* metadata, int a,
                              int b, int zoomDen, int zoomNum) = nullptr;
    // The astronomy edition's current target and the image type chosen in the main
    // toolbar.
    QString (*captureObjectName)() = nullptr;
    QString (*captureImageType)() = nullptr;
};
SaveServices& SaveServicesTable();
