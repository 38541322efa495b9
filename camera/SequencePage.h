#pragma once
// The sequence page of the trigger options sheet: the type of the trigger
// sequence (off, run by the program, run by the camera's sequencer), its steps in
// a list whose cells open the exposure, gain and delay dialogs, and the library
// of saved sequences behind the "Preset" menu.

#include "core/SequenceList.h"
#include "camera/TriggerSheetContext.h"
#include "platform/PostedMessage.h"
#include "ui/PropertySheet.h"

#include <cstdint>
#include <vector>

class CMFCEditWithReturn;
class CMFCListCtrlSequence;
class CMFCMenuButtonSequence;
class QComboBox;

class CSequencePage : public MessageReceiver<CMFCPropertyPage>
{
    Q_OBJECT
public:
    static constexpr int TemplateId() { return 1713; }
    static constexpr int kTypeId = 1143, kCountId = 1039, kCountUpDownId = 1149, kPresetId = 1092,
                         kListId = 1136;

    explicit CSequencePage(const TriggerSheetContext& context, QWidget* parent = nullptr);
    ~CSequencePage() override;

    bool OnApply() override;
    LRESULT OnMessage(Message& m) override;

    // The handlers, as the controls reach them.
    void OnTypeChanged();
    // Return in the count edit (leaving = false) or the edit losing the focus.
    void OnCountEntered(bool leaving);
    void OnListDoubleClick(int row, int column);
    void OnPresetCommand(UINT id);

    const std::vector<SequenceItem>& Library() const { return m_library; }
    CMFCListCtrlSequence* List() const { return m_list; }
    CMFCMenuButtonSequence* PresetButton() const { return m_preset; }

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Type() const;
    void SetRowCount(unsigned count);
    void FillList(const SequenceItem& item);
    // The list as an item; false after a message (or silently when rows are
    // missing). With allowEmpty a count of 0 is an item without steps.
    bool ReadList(bool allowEmpty, SequenceItem& item);
    void Inform(QWidget* focus, const QString& text);
    void ShowExposure(int row);

    const TriggerSheetContext& m_context;
    std::vector<SequenceItem> m_library;
    std::vector<std::uint32_t> m_exposures; // per row, microseconds
    std::vector<std::uint32_t> m_delays;    // per row, milliseconds
    QComboBox* m_type;
    CMFCEditWithReturn* m_count;
    CMFCMenuButtonSequence* m_preset;
    CMFCListCtrlSequence* m_list;
};
