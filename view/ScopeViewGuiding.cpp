// The guiding entry of the live view: the guide-port dialog it opens and closes.

#include "view/ScopeView.h"

#include "platform/CommandRouter.h"
#include "res/CommandIds.h"
#include "view/CameraRoi.h"
#include "view/ScopeFrame.h"
#include "view/St4Dlg.h"

#include <utility>

namespace {

// The models whose first flag word has this bit offer the guiding entry.
constexpr std::uint32_t kGuidingModelFlag = 0x200;

} // namespace

void CScopeView::RegisterGuidingCommand()
{
    OnCommand(ID_SETUP_ST4_TEST, [this] { OnSt4Test(); });
    OnUpdateCommand(ID_SETUP_ST4_TEST, [this](CommandUi& ui) { ui.Enable(CanGuide()); });
}

bool CScopeView::CanGuide() const
{
    if (m_kind != ViewKindLive)
        return false;
    const LiveCameraLink& link = m_frame->CameraLink();
    return link.sourceKind == kSourceSdkCamera && link.camera && (link.modelFlags & kGuidingModelFlag) != 0;
}

void CScopeView::OnSt4Test()
{
    if (ICalibrationDialog* open = m_dialogs.guiding) {
        if (!open->IsPinned())
            std::exchange(m_dialogs.guiding, nullptr)->Close();
        return;
    }
    // The dialog keeps its own reference to the guide port.
    camsdk::CameraRef<camsdk::ICameraSt4> st4;
    const LiveCameraLink& link = m_frame->CameraLink();
    if (link.sourceKind == kSourceSdkCamera && link.camera)
        link.camera->QueryInterface(camsdk::kIidCameraSt4, st4.out());
    auto* dialog = new CSt4Dlg(st4.get(), this, CSt4Dlg::StoredDuration(), window());
    m_dialogs.guiding = dialog;
    dialog->show();
}
