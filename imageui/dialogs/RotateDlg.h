#pragma once
// The arbitrary rotation dialog: angle, direction and interpolation method. The
// rotate command reads the three after the dialog and rotates; the method is kept
// as ("Rotate", "Quality") on OK.

#include "ui/Dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class CRotateDlg : public CDialog
{
public:
    enum
    {
        IDD = 525,
        kAngle = 1547,
        kMethod = 1051,
        kClockwise = 1171,
        kCounterClockwise = 1176,
    };

    CRotateDlg(int method, QWidget* parent = nullptr);

    // 1 clockwise, -1 counter-clockwise.
    int Direction() const { return m_direction; }
    // 0 bilinear, 1 bicubic.
    int Method() const { return m_method; }
    float Angle() const { return m_angle; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int m_direction = 1;
    int m_method = 0;
    float m_angle = 0.0f;
    QComboBox* m_methodList;
    QLineEdit* m_angleEdit;
    QPushButton* m_ok = nullptr;
};

// The rotate entry of the command table: opens with the direction, angle and
// method given; on IDOK the three hold the user's choice.
int RunRotateDialog(int* direction, float* angle, int* method);
