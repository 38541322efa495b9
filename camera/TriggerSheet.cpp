/*
 * Builds the trigger options sheet by making its pages and adding them as tabs in a fixed order.
 * The constructor keeps its own copy of the context and completes it before it makes the pages
 * from it.
 */
#include "camera/TriggerSheet.h"

#include "core/SequenceList.h"
#include "camera/IoAdvancedPage.h"
#include "camera/IoControlPage.h"
#include "camera/OutputPage.h"
#include "camera/SequencePage.h"
#include "capture/TriggerState.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"

#include <algorithm>

namespace {

// A stored 3 opens page 1, a stored -1 page 0.
int StartPage()
{
    // Only the first two pages are there on every camera.
    return std::clamp(AppProfile().GetInt(QStringLiteral("IoControl"), QStringLiteral("Page"), 0), 0, 1);
}

} // namespace

CTriggerSheet::CTriggerSheet(QWidget* parent, const TriggerSheetContext& context)
    : CMFCPropertySheet(parlo_string(QStringLiteral("ids_options")), parent, StartPage()), m_context(context)
{
    // Set before the pages are made, so their constructors already find the sheet in the context.
    m_context.sheet = this;
    // Step 0 stands for the trigger group's current exposure and gain.
    if (m_context.activeSequence && !m_context.activeSequence->steps.empty()) {
        m_context.activeSequence->steps[0].exposure = 0;
        m_context.activeSequence->steps[0].gain = 0;
    }
    m_output = std::make_unique<COutputPage>(m_context);
    AddPage(m_output.get());
    m_sequence = std::make_unique<CSequencePage>(m_context);
    AddPage(m_sequence.get());
    if (m_context.lineCount != 0) {
        m_io = std::make_unique<CIoControlPage>(m_context);
        AddPage(m_io.get());
    }
    if (CameraHasSequencer()) {
        m_advanced = std::make_unique<CIoAdvancedPage>(m_context);
        AddPage(m_advanced.get());
    }
}

// Defined here, where the page types are complete: unique_ptr cannot delete the types the header
// only forward-declares.
CTriggerSheet::~CTriggerSheet() = default;
