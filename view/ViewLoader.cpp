// A view's image from a file, a URL or another part of the program.

#include "view/ViewLoader.h"

#include "core/BrandInfo.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"
#include "ui/MetadataConversion.h"
#include "ui/Texts.h"
#include "view/ImageLoader.h"
#include "view/LoadFailureMessages.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/UndoHistory.h"
#include "view/ViewEvents.h"
#include "view/ViewGuideRect.h"
#include "view/ViewTools.h"
#include "view/ViewUndo.h"
#include "view/ViewZoom.h"

#include <cfloat>

namespace {

// Every part of the view follows a new image.
constexpr unsigned kFullUpdate = CScopeView::UpdateGeometry | CScopeView::UpdateCalibration;

} // namespace

ViewLoader::ViewLoader(CScopeView& view)
    : ViewCollaborator(view)
{
}

// Answers 1 once an image is shown. A message without a usable path and a load that failed both
// answer 0, so the sender cannot tell them apart.
LRESULT ViewLoader::OnOpenPath(Message& m)
{
    QString path;
    if (!m.TakeValue(path) || path.isEmpty())
        return 0;
    return LoadFile(path) ? 1 : 0;
}

bool ViewLoader::LoadFile(const QString& path)
{
    CScopeView* const view = &m_view;
    // The old picture goes before the reader runs, so a failed load has nothing to fall back on
    // and ends in CloseAfterFailedLoad.
    view->ClearImage();
    view->Document()->BeginLoad(path);

    const ViewServices& services = ViewServicesTable();
    // A download shows its progress over this view.
    const ImageLoader loader(view->Offers(), ImageFileReaders::Files(), [view, &services](const QString& url) {
        // With no download service installed, a URL gives the loader a default-made UrlDownload
        // instead of a call through an empty function.
        return services.downloadUrl ? services.downloadUrl(url, view) : UrlDownload();
    });
    LoadedImage loaded = loader.Load(path);
    if (!loaded.image) {
        for (const QString& text : LoadFailureMessages(loaded.error, path))
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        CloseAfterFailedLoad();
        return false;
    }
    ShowLoadedImage(std::move(loaded));
    // Must follow ShowLoadedImage: FinishLoad reads the size from the document's image without a
    // null test.
    FinishLoad(path);
    return true;
}

void ViewLoader::ShowLoadedImage(LoadedImage&& loaded)
{
    ImageDocument& document = *m_view.Document();
    CScopeFrame* frame = m_view.Frame();
    // The zoom is fitted while `loaded` still holds the picture; the next line hands it to the
    // document.
    m_view.Zooming().FitToMdiClient(loaded.image.get());
    document.TakeLoadedImage(loaded);
    m_view.UpdateAfterImageChange(kFullUpdate);
    // Bad content beside a good image is reported but does not fail the load: the image stays and
    // LoadFile still returns true.
    if (!document.TakeLoadedContent(loaded))
        AfxMessageBox(Text(u"ids_errordata"), MB_OK | MB_ICONSTOP);
    if (loaded.source == ImageSource::Ser) {
        const SerState& ser = document.Ser();
        frame->ShowSeekSlider(ser.frameCount);
        // Posted rather than sent, so the view handles the frame position after this load has
        // returned to the message loop.
        PostMessage(m_view.window(), wm::SerFramePosition, WPARAM(ser.currentFrame), LPARAM(ser.frameCount));
    }
    // The rulers measure in the calibration the file brought, as the values do.
    if (frame->HorizontalRuler() && frame->VerticalRuler())
        frame->SetRulerResolution(document.Resolution());
}

void ViewLoader::FinishLoad(const QString& path)
{
    CScopeView* const view = &m_view;
    const PackedDib* image = view->Document()->Image();
    emit ViewEvents::Instance().fileUsed(path);
    UndoHistory& history = view->Document()->Undo();
    // The history gets its path and callbacks before the first entry, the opened image, is pushed
    // below.
    history.Start(path, ViewUndoCallbacks(view));
    if (view->Measures())
        SetActiveLayerSet(view);
    history.Push(Text(u"ids_open"), image, UndoImageState, 0);
    emit ViewEvents::Instance().undoHistoryShown(&history);
    view->GuideRect().ResetToThirds(QSize(image->biWidth, image->biHeight));
}

void ViewLoader::CloseAfterFailedLoad()
{
    // The frame closes once this load has returned, by its own close rules.
    PostMessage(m_view.Frame(), WM_CLOSE);
}

// Returns the document's own image, which the caller must not free, or null when `image` was null.
PackedDib* ViewLoader::InitImage(DibHandle image, const QByteArray& measurements, int zoomDen, int zoomNum,
                                 const QString& name, const ImageMetadata* metadata, bool captured,
                                 double resolution)
{
    ImageDocument& document = *m_view.Document();
    document.NameNewImage(name, *m_view.Frame()->Services().untitled);
    document.SetCaptured(captured);
    // A resolution of 0, or one below DBL_EPSILON, counts as not given and leaves the file info as
    // it is.
    if (resolution >= DBL_EPSILON)
        document.FileInfo().resolution = resolution;
    if (metadata)
        MetadataToFileInfoWithFits(&document.FileInfo(), metadata);

    // The parameters come denominator first, SetRatio takes the numerator first: zoomDen 2 with
    // zoomNum 1 shows the image at half size. One zero is enough to fall back to fitting.
    if (zoomDen != 0 && zoomNum != 0)
        m_view.Zooming().SetRatio(zoomNum, zoomDen);
    else if (image)
        m_view.Zooming().FitToMdiClient(image.get());

    // The move empties `image`, so the fit above has to come first and later lines ask the
    // document instead.
    document.SetImage(std::move(image));
    if (document.Image())
        StartViewUndoHistory(&m_view, UndoImageState);
    // The full update also repaints and sets the guides for the new size.
    m_view.UpdateAfterImageChange(kFullUpdate);
    document.MarkImageChanged();

    if (document.CarriesMeasurements() && !measurements.isEmpty())
        LayerSetParseMsm(&document.Layers(), measurements.constData(), std::size_t(measurements.size()));
    return document.Image();
}
