#pragma once
// The resolution of an image: the size of one pixel, typed in a length unit, or
// taken from a calibrated magnification. After IDOK, Value() holds the new size
// in the base length unit, 0 for none.

#include "ui/Dialog.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A length unit the value can be shown and typed in.
struct ResolutionUnit
{
    QString name;
    QString abbreviation;
    double factor = 1; // base units per unit
};

// A calibrated magnification to take the value from.
struct ResolutionMagnification
{
    QString name;
    double pixelSize = 0; // in the base unit
};

// What the dialog offers: the length units after the pixel (up to the first
// undefined one), the calibrated magnifications in table order, and the
// measurements' number of decimal places.
struct ResolutionChoices
{
    QList<ResolutionUnit> units;
    QList<ResolutionMagnification> magnifications;
    int decimalPlaces = 2;
};

class CResDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kValueEditId = 1039;
    static constexpr int kPixelLabelId = 1138;
    static constexpr int kUnitBoxId = 1143;
    static constexpr int kMagnificationBoxId = 1147;
    // The most magnifications the box lists.
    static constexpr int kMaxMagnifications = 1024;

    CResDlg(double resolution, ResolutionChoices choices, QWidget* parent = nullptr);

    double Value() const { return m_value; }

    QComboBox* UnitBox() const { return m_units; }
    QComboBox* MagnificationBox() const { return m_magnifications; }
    QLineEdit* ValueEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateValueField();
    void OnUnitChanged();
    void OnMagnificationChanged();
    void StoreUnitSelection();
    void Refuse(const char16_t* key);

    double m_value;
    ResolutionChoices m_choices;
    QComboBox* m_units;
    QComboBox* m_magnifications;
    QLineEdit* m_edit;
    QLabel* m_pixelLabel;
    QPushButton* m_ok;
};
