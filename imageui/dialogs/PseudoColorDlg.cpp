/*
 * Recolours an image live from two chosen colours. RunPseudoColorDialog takes a private copy of
 * the image before the dialog opens; each colour choice puts that copy back into the slot and lays
 * a new palette over it, so OK leaves the last result standing and Cancel restores the copy once
 * more. Every restore replaces the slot's block, so a pointer to the image taken earlier goes
 * stale; reach the image through the slot.
 */
#include "imageui/dialogs/PseudoColorDlg.h"

#include "core/ErrorBoxes.h"
#include "imaging/DibLevels.h"
#include "imageui/dialogs/ZentilGradient.h"
#include "libs/parlo/parlo.h"
#include "ui/ColorButton.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstring>

namespace {

QColor ToColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

} // namespace

CPseudoColorDlg::CPseudoColorDlg(const ImageDialogContext& context, std::size_t blockSize, QWidget* parent)
    : CDialog(parent), m_context(context), m_blockSize(blockSize)
{
    setWindowTitle(QStringLiteral("Pseudo Color"));
    m_start = new CColorButton(0, this);
    m_start->setObjectName(ControlName(kStart));
    m_gradient = new CZentilGradient(this);
    m_gradient->setObjectName(ControlName(kGradient));
    m_end = new CColorButton(0, this);
    m_end->setObjectName(ControlName(kEnd));
    // Plain pixels: the gradient is one pixel per level.
    m_start->setFixedSize(50, 20);
    m_gradient->setFixedSize(256, 20);
    m_end->setFixedSize(50, 20);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_start);
    row->addSpacing(16);
    row->addWidget(m_gradient);
    row->addSpacing(16);
    row->addWidget(m_end);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeOkCancelButtons());
    connect(m_start, &CColorButton::clicked, this, [this] { OnColorChosen(); });
    connect(m_end, &CColorButton::clicked, this, [this] { OnColorChosen(); });
}

CPseudoColorDlg::~CPseudoColorDlg()
{
    DibFree(m_saved);
}

bool CPseudoColorDlg::MakeSavedCopy()
{
    // An earlier copy goes first, so a failed call leaves no copy at all; Restore and
    // ApplyGradient then do nothing.
    DibFree(m_saved);
    m_saved = nullptr;
    if (!m_context.slot || !*m_context.slot || m_blockSize == 0)
        return false;
    m_saved = DibAllocate(m_blockSize);
    if (!m_saved)
        return false;
    // Reads m_blockSize bytes from the slot's image, so the size given to the constructor must not
    // exceed that block.
    std::memcpy(m_saved, *m_context.slot, m_blockSize);
    return true;
}

void CPseudoColorDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_PSEUDOCOLOR"));
    m_start->SetColor(RGB(255, 0, 0));
    m_end->SetColor(RGB(255, 128, 64));
    m_gradient->SetColors(ToColor(m_start->EffectiveColor()), ToColor(m_end->EffectiveColor()));
    // The copy must exist before ApplyGradient changes the image. RunPseudoColorDialog has already
    // made it; this covers a dialog opened without that call.
    if (!m_saved && !MakeSavedCopy())
        return;
    ApplyGradient();
}

bool CPseudoColorDlg::Restore()
{
    if (!m_saved || !m_context.slot)
        return false;
    PackedDib* block = DibAllocate(m_blockSize);
    if (!block) {
        ShowOutOfMemoryBox();
        return false;
    }
    std::memcpy(block, m_saved, m_blockSize);
    // The slot owns the new block, while m_saved stays with the dialog and can be restored from
    // again.
    DibFree(*m_context.slot);
    *m_context.slot = block;
    return true;
}

void CPseudoColorDlg::ApplyGradient()
{
    if (!m_saved || !m_context.slot || !*m_context.slot)
        return;
    // The palette length comes from the saved copy's colour table, which previews do not touch.
    const std::vector<RGBQUAD> palette = m_gradient->MakePalette(int(DibColorTableSize(m_saved)));
    DibApplyPseudoColor(*m_context.slot, palette.data());
    if (m_context.refresh)
        m_context.refresh(m_context.view);
}

void CPseudoColorDlg::OnColorChosen()
{
    m_gradient->SetColors(ToColor(m_start->EffectiveColor()), ToColor(m_end->EffectiveColor()));
    // Every grading starts from the image as it was, not from the last one.
    if (Restore())
        ApplyGradient();
}

void CPseudoColorDlg::OnCancel()
{
    Restore();
    if (m_context.refresh)
        m_context.refresh(m_context.view);
    CDialog::OnCancel();
}

int RunPseudoColorDialog(const ImageDialogContext& context, std::size_t blockSize)
{
    CPseudoColorDlg dialog(context, blockSize, QApplication::activeWindow());
    // Without the saved copy Cancel could not give the image back: end as Cancel now.
    if (!dialog.MakeSavedCopy()) {
        ShowOutOfMemoryBox();
        return IDCANCEL;
    }
    return dialog.DoModal();
}
