#pragma once
// The question asked once when several unsaved images close together: Yes, No,
// Cancel, Yes to All, No to All or Batch Save. Each button keeps its answer in
// the dialog and ends it with IDOK; closing it any other way ends it with IDCANCEL
// and no answer.

#include "ui/Dialog.h"

#include <cstdint>

namespace save_prompt {
constexpr std::int32_t None = 0; // each window asks for itself
constexpr std::int32_t Yes = 1;
constexpr std::int32_t No = 2;
constexpr std::int32_t Cancel = 3;
constexpr std::int32_t YesToAll = 4;
constexpr std::int32_t NoToAll = 5;
constexpr std::int32_t BatchSave = 6;
} // namespace save_prompt

class CPromptSaveDlg : public CDialog
{
    Q_OBJECT
public:
    // The buttons' ids.
    static constexpr int kYesId = 1304, kYesToAllId = 1309, kNoId = 1305, kNoToAllId = 1311, kBatchSaveId = 1312,
                         kCancelId = 1307;

    explicit CPromptSaveDlg(QWidget* parent = nullptr);

    // The button pressed (save_prompt::None while none was).
    std::int32_t Answer() const { return m_answer; }

protected:
    void OnInitDialog() override;

private:
    void Choose(std::int32_t answer);

    std::int32_t m_answer = save_prompt::None;
};
