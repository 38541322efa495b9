#pragma once
// Pseudo colour: a grey image's colour table graded between two chosen colours, shown
// live on the view. Only the table changes, never the pixels.

#include "imaging/PackedDib.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "ui/Dialog.h"

#include <cstddef>

class CColorButton;
class CZentilGradient;

class CPseudoColorDlg : public CDialog
{
public:
    enum
    {
        IDD = 507,
        kGradient = 1333,
        kStart = 1349,
        kEnd = 1397,
    };

    CPseudoColorDlg(const ImageDialogContext& context, std::size_t blockSize, QWidget* parent = nullptr);
    ~CPseudoColorDlg() override;

    // Copies the image in the slot; false when the memory cannot be had.
    bool MakeSavedCopy();
    CColorButton* StartButton() const { return m_start; }
    CColorButton* EndButton() const { return m_end; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    // The image back from the saved copy: the new block is made before the old one
    // goes, so a failure leaves the image as it was. False then.
    bool Restore();
    void ApplyGradient();
    void OnColorChosen();

    ImageDialogContext m_context;
    PackedDib* m_saved = nullptr;
    std::size_t m_blockSize = 0;
    CZentilGradient* m_gradient;
    CColorButton* m_start;
    CColorButton* m_end;
};

// The Pseudo Color entry of the command table: IDOK keeps the last palette applied.
int RunPseudoColorDialog(const ImageDialogContext& context, std::size_t blockSize);
