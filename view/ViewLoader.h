#pragma once
// How a view receives its image: a file or URL read through the image loader
// (WM_USER+101 carries the path), or an image made elsewhere. The document takes
// the content; the loader shows it: zoom, seek slider, rulers, undo history, the
// recent files and the panes. The view owns one.

#include "imaging/PackedDib.h"
#include "platform/PostedMessage.h"
#include "view/ViewCollaborator.h"

#include <QByteArray>
#include <QString>

struct ImageMetadata;
struct LoadedImage;

class ViewLoader : private ViewCollaborator
{
public:
    explicit ViewLoader(CScopeView& view);

    // Loads a file or URL into the view through the image loader, which picks the
    // reader by the window's own files and the name. A load that fails says why and
    // closes the window. True when the view holds an image.
    bool LoadFile(const QString& path);
    // WM_USER+101: the message's path to LoadFile.
    LRESULT OnOpenPath(Message& m);
    // Attaches an image made elsewhere (a capture, a paste, a composition) to a
    // fresh view. A name beginning with '*' is only shown; an empty name makes the
    // view untitled. Both zoom values non-zero set the zoom, else the image is
    // fitted. The measurement block (".msm" form, may be empty) goes to the layers.
    PackedDib* InitImage(DibHandle image, const QByteArray& measurements, int zoomDen, int zoomNum,
                         const QString& name, const ImageMetadata* metadata, bool captured, double resolution);

private:
    // Shows what the document took from the loader: zoom, seek slider, rulers.
    void ShowLoadedImage(LoadedImage&& loaded);
    // After any reader that left an image: recent files, undo history, panes.
    void FinishLoad(const QString& path);
    void CloseAfterFailedLoad();
};
