#pragma once
// Chooses the live video's watermark: a bitmap picture (24-bit files converted with
// the transparency, 32-bit files with their own alpha) or a DXF or DWG drawing, and
// hands it to the capture library. An empty name clears the watermark.

#include "libs/velcor/velcor.h"
#include "ui/Dialog.h"

#include <QSize>

class CMFCEditBrowseCtrlEx;
class CSpinButtonCtrl;
class QLineEdit;

class CWatermarkDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kFileId = 1039;
    static constexpr int kTransparencyId = 1041;
    static constexpr int kSpinId = 1149;

    // `capture` may be null: the choice is then only checked and stored. The mark
    // is placed on a live picture of `pictureSize`.
    CWatermarkDlg(HVELCOR capture, QSize pictureSize, int transparency, QWidget* parent = nullptr);

    // The stored transparency as the dialog opens with it: its low byte, at most 99.
    static int StoredTransparency();

    CMFCEditBrowseCtrlEx* FileBox() const { return m_file; }
    QLineEdit* TransparencyEdit() const { return m_transparency; }
    int Transparency() const { return m_value; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void ShowOpenError(const QString& name);

    HVELCOR m_capture;
    QSize m_pictureSize;
    int m_value;
    CMFCEditBrowseCtrlEx* m_file = nullptr;
    QLineEdit* m_transparency = nullptr;
    CSpinButtonCtrl* m_spin = nullptr;
};
