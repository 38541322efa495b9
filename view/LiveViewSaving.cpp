// How a live window saves: Save and Save As store the current frame under a name
// the user gives, Quick Save under the next automatic name; cameras that take
// stills themselves go the still road instead, and the still is saved (or opened)
// once it arrives.

#include "view/LiveViewPart.h"

#include "libs/tessaro/ImageMetadata.h"
#include "view/LiveWindowServices.h"
#include "view/ScopeFrame.h"
#include "view/ScopeView.h"
#include "view/ViewCommandSet.h"
#include "view/ViewSaveCommands.h"

#include <QString>

namespace {

// The still road's actions as the frame's GrabStill numbers them.
constexpr int kStillSaveAs = 1;
constexpr int kStillQuickSave = 2;
constexpr int kStillExternalApp = 3;

bool GoesStillRoad(const CScopeFrame* frame)
{
    if (!frame)
        return false;
    const LiveWindowServices& live = frame->LiveServices();
    return live.usesStillRoad && live.usesStillRoad(frame);
}

} // namespace

void LiveViewPart::RunSave(SaveCommand command, const std::function<void()>&)
{
    if (!m_frame)
        return;
    ViewSaveCommands& save = m_view.Commands().Save();
    if (command == SaveCommand::QuickSave) {
        if (GoesStillRoad(m_frame)) {
            m_frame->GrabStill(kStillQuickSave);
            return;
        }
        QString path;
        if (save.QuickSaveLiveFrame(&path, false))
            m_frame->SetQuickSaveStatus(path);
        return;
    }
    if (GoesStillRoad(m_frame))
        m_frame->GrabStill(kStillSaveAs);
    else
        save.SaveLiveFrameAs(false);
}

bool LiveViewPart::CanSave(bool) const { return m_frame && m_frame->HasOpenSource() && m_frame->CanSnap(); }

bool LiveViewPart::CanQuickSave(bool) const { return m_frame && m_frame->CanSnap(); }

const PackedDib* LiveViewPart::CountExportSource(DibHandle& grabbed, ImageMetadata* metadata, bool* captured) const
{
    ImageMetadata frameMetadata;
    ClearImageMetadata(frameMetadata);
    if (m_frame)
        grabbed.reset(m_frame->GrabLiveFrame(false, 0, &frameMetadata, nullptr, true));
    if (metadata)
        *metadata = frameMetadata;
    if (captured)
        *captured = true;
    return grabbed.get();
}

bool LiveViewPart::OffersExternalApp() const { return CanQuickSave(false); }

void LiveViewPart::OpenInExternalApp(const std::function<void()>&, const std::function<void(const QString&)>& openFile)
{
    if (!CanQuickSave(false))
        return;
    if (GoesStillRoad(m_frame)) {
        // The still arrives later and is opened in the program then.
        m_frame->GrabStill(kStillExternalApp);
        return;
    }
    QString path;
    if (m_view.Commands().Save().QuickSaveLiveFrame(&path, false)) {
        m_frame->SetQuickSaveStatus(path);
        openFile(path);
    }
}
