/*
 * Asks for a rotation angle, a direction and an interpolation method, and hands the three back to
 * the caller. RunRotateDialog runs the dialog: OnInitDialog fills the controls, the signal
 * handlers keep direction and method up to date, and OnOK parses the angle. The results are copied
 * out only on IDOK.
 */
#include "imageui/dialogs/RotateDlg.h"

#include "imageui/commands/ProcessingSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "ui/Texts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CRotateDlg::CRotateDlg(int method, QWidget* parent) : CDialog(parent), m_method(method)
{
    setWindowTitle(QStringLiteral("Rotate"));
    auto* angleLabel = new QLabel(QStringLiteral("Angle:"), this);
    angleLabel->setObjectName(QStringLiteral("angleLabel"));
    m_angleEdit = new QLineEdit(this);
    m_angleEdit->setObjectName(ControlName(kAngle));
    angleLabel->setBuddy(m_angleEdit);
    auto* clockwise = new QRadioButton(QStringLiteral("CW"), this);
    clockwise->setObjectName(ControlName(kClockwise));
    auto* counter = new QRadioButton(QStringLiteral("CCW"), this);
    counter->setObjectName(ControlName(kCounterClockwise));
    auto* methodLabel = new QLabel(QStringLiteral("Method:"), this);
    methodLabel->setObjectName(QStringLiteral("methodLabel"));
    m_methodList = new QComboBox(this);
    m_methodList->setObjectName(ControlName(kMethod));
    methodLabel->setBuddy(m_methodList);

    auto* grid = new QGridLayout;
    grid->addWidget(angleLabel, 0, 0);
    grid->addWidget(m_angleEdit, 0, 1);
    grid->addWidget(clockwise, 1, 0);
    grid->addWidget(counter, 1, 1);
    grid->addWidget(methodLabel, 2, 0);
    grid->addWidget(m_methodList, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(MakeOkCancelButtons(&m_ok));

    // clicked fires for the user's clicks but not for setChecked, so the first check made in
    // OnInitDialog does not enable OK; m_direction already starts at 1 to match it.
    connect(clockwise, &QRadioButton::clicked, this, [this] {
        m_direction = 1;
        m_ok->setEnabled(true);
    });
    connect(counter, &QRadioButton::clicked, this, [this] {
        m_direction = -1;
        m_ok->setEnabled(true);
    });
    connect(m_angleEdit, &QLineEdit::textEdited, this, [this] { m_ok->setEnabled(true); });
    connect(m_methodList, &QComboBox::currentIndexChanged, this, [this](int index) { m_method = index; });
}

void CRotateDlg::OnInitDialog()
{
    m_angleEdit->setText(QLocale().toString(double(m_angle), 'g', 6));
    parlo_dialog(this, QStringLiteral("IDD_ROTATE"));
    Item<QRadioButton>(kClockwise)->setChecked(true);
    // The first item added becomes current, which the list reports as a choice: the
    // remembered method is set after both are in.
    const int method = m_method;
    m_methodList->addItem(Text(u"ids_bilinear"));
    m_methodList->addItem(Text(u"ids_bicubic"));
    m_methodList->setCurrentIndex(method);
    // An index outside the list leaves nothing current, so reading it back turns a remembered 5
    // into -1, which OnOK stores as 0.
    m_method = m_methodList->currentIndex();
    m_ok->setEnabled(false);
}

// Parses with the same kind of locale that formatted the angle, so 12,5 is valid where the comma
// is the decimal mark. Text that is no number shows a message, selects the edit and leaves m_angle
// as it was; CDialog::OnOK is then not reached.
void CRotateDlg::OnOK()
{
    bool number = false;
    const float angle = QLocale().toFloat(m_angleEdit->text().trimmed(), &number);
    if (number) {
        m_angle = angle;
    } else {
        AfxMessageBox(Text(u"ids_parsereal"), MB_OK | MB_ICONEXCLAMATION);
        m_angleEdit->setFocus();
        m_angleEdit->selectAll();
    }
    // The method is kept even when the angle was refused.
    WriteProcessingDword(QStringLiteral("Rotate"), QStringLiteral("Quality"), DWORD(std::max(0, m_method)));
    if (number)
        CDialog::OnOK();
}

// Each pointer may be null: a null method starts the list at 0, and a null result is skipped.
// After Cancel the caller's values are untouched.
int RunRotateDialog(int* direction, float* angle, int* method)
{
    CRotateDlg dialog(method ? *method : 0, QApplication::activeWindow());
    const int result = dialog.DoModal();
    if (result == IDOK) {
        if (direction)
            *direction = dialog.Direction();
        if (angle)
            *angle = dialog.Angle();
        if (method)
            *method = dialog.Method();
    }
    return result;
}
