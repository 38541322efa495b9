#pragma once
// The trigger options sheet over the live frame: where triggered frames go, the
// trigger sequences, the camera's input/output lines and its advanced trigger
// settings. Every page applies its own settings on OK or Apply.

#include "camera/TriggerSheetContext.h"
#include "ui/PropertySheet.h"

#include <memory>

class COutputPage;
class CSequencePage;
class CIoControlPage;
class CIoAdvancedPage;

class CTriggerSheet : public CMFCPropertySheet
{
    Q_OBJECT
public:
    // The input/output page comes only with lines, the advanced page only with the
    // camera's sequencer. Opens on ("IoControl", "Page") kept to the first two.
    CTriggerSheet(QWidget* parent, const TriggerSheetContext& context);
    ~CTriggerSheet() override;

    COutputPage* OutputPage() const { return m_output.get(); }
    CSequencePage* SequencePage() const { return m_sequence.get(); }
    CIoControlPage* IoControlPage() const { return m_io.get(); }
    CIoAdvancedPage* IoAdvancedPage() const { return m_advanced.get(); }

private:
    TriggerSheetContext m_context;
    std::unique_ptr<COutputPage> m_output;
    std::unique_ptr<CSequencePage> m_sequence;
    std::unique_ptr<CIoControlPage> m_io;
    std::unique_ptr<CIoAdvancedPage> m_advanced;
};
