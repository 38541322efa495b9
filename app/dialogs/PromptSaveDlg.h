#pragma once
// The question asked once when several unsaved images close together: Yes, No,
// Cancel, Yes to All, No to All or Batch Save. Each button stores its answer in
// SavePromptAnswer and ends the dialog with IDOK; closing it any other way ends
// it with IDCANCEL and leaves the answer as it was.

#include "ui/Dialog.h"

#include <cstdint>

// The answer of the close prompt, read by every window's own close check while a
// group of windows closes; 0 outside those loops.
extern std::int32_t SavePromptAnswer;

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

protected:
    void OnInitDialog() override;

private:
    void Answer(std::int32_t answer);
};
