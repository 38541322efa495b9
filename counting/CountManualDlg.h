#pragma once
// The manual counting dialog. Until its window is built it holds what its view
// reads and changes through the mouse: the mark types with their marks, the
// current type and the delete mode.

#include "view/ViewDialogs.h"

#include <functional>
#include <utility>

class CCountManualDlg : public IManualCountDialog
{
public:
    std::vector<ManualCountMarkType>& MarkTypes() override { return m_types; }
    int CurrentType() const override { return m_currentType; }
    void SetCurrentType(int type) override { m_currentType = type; }
    bool IsDeleteMode() const override { return m_deleteMode; }
    void SetDeleteMode(bool on) { m_deleteMode = on; }
    // The dialog's counts follow its marks.
    void MarksChanged() override
    {
        if (m_onMarksChanged)
            m_onMarksChanged();
    }
    void SetMarksChangedHandler(std::function<void()> handler) { m_onMarksChanged = std::move(handler); }
    void Close() override { m_open = false; }
    bool IsOpen() const { return m_open; }

    std::vector<ManualCountMarkType> DetachFromView() override
    {
        m_defaultTypes = m_types;
        for (ManualCountMarkType& type : m_defaultTypes)
            type.marks.clear();
        m_view = nullptr;
        return std::exchange(m_types, {});
    }
    const std::vector<ManualCountMarkType>& DefaultTypes() const override { return m_defaultTypes; }
    void SetView(CScopeView* view) override { m_view = view; }
    CScopeView* View() const { return m_view; }
    void FillTypeList() override { ++m_typeListFills; }
    int TypeListFills() const { return m_typeListFills; }

private:
    std::vector<ManualCountMarkType> m_types;
    std::vector<ManualCountMarkType> m_defaultTypes;
    CScopeView* m_view = nullptr;
    int m_typeListFills = 0;
    int m_currentType = -1;
    bool m_deleteMode = false;
    bool m_open = true;
    std::function<void()> m_onMarksChanged;
};
