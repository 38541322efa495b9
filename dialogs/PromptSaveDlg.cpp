/*
 * Shows one question over a grid of buttons built from a table that ties each id and caption to an
 * answer. A click goes through Choose, which stores the answer and ends the dialog with IDOK. The
 * Cancel button does so too, so callers must read Answer() and not rely on the result alone.
 */
#include "dialogs/PromptSaveDlg.h"

#include "libs/parlo/parlo.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct PromptButton
{
    int id;
    const char* text;
    std::int32_t answer;
};

// The order here is the order on screen, two buttons to a row: index 3, "No to All", lands in row
// 1, column 1.
constexpr PromptButton kButtons[] = {
    {CPromptSaveDlg::kYesId, "&Yes", save_prompt::Yes},
    {CPromptSaveDlg::kYesToAllId, "Yes to &All", save_prompt::YesToAll},
    {CPromptSaveDlg::kNoId, "&No", save_prompt::No},
    {CPromptSaveDlg::kNoToAllId, "N&o to All", save_prompt::NoToAll},
    {CPromptSaveDlg::kBatchSaveId, "&Batch Save", save_prompt::BatchSave},
    {CPromptSaveDlg::kCancelId, "Cancel", save_prompt::Cancel},
};

} // namespace

CPromptSaveDlg::CPromptSaveDlg(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Save Changes"));
    auto* question = new QLabel(QStringLiteral("Save the changes to the modified images?"), this);
    question->setObjectName(QStringLiteral("question"));
    auto* grid = new QGridLayout;
    int index = 0;
    for (const PromptButton& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        button->setObjectName(ControlName(b.id));
        // With auto-default off, Yes stays the default button wherever the focus moves.
        button->setAutoDefault(false);
        if (b.answer == save_prompt::Yes)
            button->setDefault(true);
        const std::int32_t answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { Choose(answer); });
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addLayout(grid);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CPromptSaveDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PROMTSAVE"));
}

void CPromptSaveDlg::Choose(std::int32_t answer)
{
    m_answer = answer;
    EndDialog(IDOK);
}
