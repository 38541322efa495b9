#pragma once
// The pages of the measurement options sheet: general options, the length-unit
// table and the angle unit. Each works on copies taken when the sheet is built
// and stores them on OK or Apply.

#include "measure/units/LengthUnitTable.h"
#include "ui/PropertySheet.h"

#include <QStyledItemDelegate>

#include <cstdint>

class CColorButton;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

// Announces a change of displayed values: the measurement list's rows are
// redrawn when asked, then the property pane and the application's hook hear the
// code. Nothing while a measurement file loads or in the astronomy edition.
void AnnounceMeasureOptionChange(int code, bool redrawList);

class CGeneralPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kDecimalsId = 1143;
    static constexpr int kFontSizeId = 1039;
    static constexpr int kFontSpinId = 1149;
    static constexpr int kColorId = 1071;
    static constexpr int kHideMovingId = 1067;
    static constexpr int kUnitId = 1066;
    static constexpr int kSpaceId = 1059;
    static constexpr int kAutoNameId = 1559;
    static constexpr int kMinFontSize = 4;
    static constexpr int kMaxFontSize = 144;
    static constexpr std::uint32_t kAutomaticLabelColor = 0x0000FF;

    explicit CGeneralPage(QWidget* parent = nullptr);
    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    int m_decimals;
    int m_fontSize;
    bool m_showUnit;
    bool m_unitSpace;
    bool m_autoName;
    QComboBox* m_decimalsBox;
    QLineEdit* m_fontEdit;
    QSpinBox* m_fontSpin;
    CColorButton* m_color;
    QCheckBox* m_hideMoving;
    QCheckBox* m_unit;
    QCheckBox* m_space;
    QCheckBox* m_autoNameBox;
};

// Draws the unit list's rows: highlight colours for the selected row, cells with
// small margins on one line with an ellipsis, and the current unit's check box
// centred in the second column.
class UnitRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    UnitRowDelegate(const int& current, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const int& m_current;
};

class CUnitPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kAddId = 1092;
    static constexpr int kDeleteId = 1101;
    static constexpr int kCurrentColumn = 1;

    explicit CUnitPage(QWidget* parent = nullptr);
    bool OnApply() override;

    QTreeWidget* List() const { return m_list; }
    const LengthUnitSlots& WorkingTable() const { return m_table; }
    int WorkingCurrent() const { return m_current; }

    void OnAdd();
    void OnDelete();
    // A click in the current-unit column of a row.
    void MakeCurrent(int row);

protected:
    void OnInitDialog() override;

private:
    void FillList(bool modified);
    void UpdateDelete();

    LengthUnitSlots m_table;
    int m_current;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
};

// "Degrees (°)": a unit's name with its symbol, or the name alone when both read
// the same.
QString FormatNameWithSymbol(const QString& name, const QString& symbol);

class CAunitPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kUnitBoxId = 1143;
    static constexpr int kShowAllId = 1059;

    explicit CAunitPage(QWidget* parent = nullptr);
    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    QComboBox* m_units;
    QCheckBox* m_showAll;
};
