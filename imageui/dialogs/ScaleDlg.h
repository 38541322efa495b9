#pragma once
// The image size dialog: a new width and height, tied by the image's proportions
// when asked, and the resampling method. The size command reads the values after
// the dialog; the method is kept as ("ImageScale", "Method") on OK.

#include "imaging/PackedDib.h"
#include "ui/Dialog.h"

#include <cstdint>

class CScopeView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class CScaleDlg : public CDialog
{
public:
    enum
    {
        IDD = 482,
        kWidth = 1006,
        kHeight = 1545,
        kProportions = 1546,
        kMethod = 1153,
        kReset = 1019,
    };

    // `width` x `height` is the image's size; the dialog starts at that size.
    CScaleDlg(int width, int height, int method, QWidget* parent = nullptr);

    int NewWidth() const { return m_newWidth; }
    int NewHeight() const { return m_newHeight; }
    // 0 bilinear, 1 bicubic.
    int Method() const { return m_method; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnWidthChanged();
    void OnHeightChanged();
    void OnProportions();
    void OnReset();
    void EnableOkWhenChanged();
    // The edit's number when it is one from 1 to 65534.
    static bool ReadSize(QLineEdit* edit, int& value);

    std::uint8_t m_initialised = 0;
    std::uint8_t m_updating = 0;
    std::int32_t m_keepProportions = 1;
    double m_ratio = 1.0;
    std::int32_t m_newWidth = 0;
    std::int32_t m_newHeight = 0;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::int32_t m_method = 0;
    QLineEdit* m_widthEdit;
    QLineEdit* m_heightEdit;
    QCheckBox* m_proportions;
    QComboBox* m_methodList;
    QPushButton* m_ok = nullptr;
};

// The Image Size entry of the command table: resamples the image in the slot to the
// size chosen and pushes the undo entry; 0 on Cancel, an unchanged size or a failure.
int RunImageSizeDialog(PackedDib** slot, CScopeView* view);
