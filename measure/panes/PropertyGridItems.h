#pragma once
// The items of the measurement property grids: values drawn as line-style and
// arrow-head samples, drop-down lists whose value is an option index, a check
// list of label items, an item whose button posts a message to the grid, a colour
// item that opens the program's colour popup at its value cell, and a list of
// segment values with export entries.

#include "ui/MFCPropertyGridColorProperty.h"
#include "ui/PropertyGridCtrl.h"

#include <QComboBox>

#include <set>

class QPainter;

// The messages the edit-dialog items post to their grid (wParam: the item).
UINT PropertyEditDlgMessage();  // "MSG_PROPERTY_EDITDLG"
UINT PropertyEditNameMessage(); // "MSG_PROPERTY_EDITNAME"

// The drop-down height of the list items: 400 pixels at 96 dpi, scaled with the
// screen's vertical dpi.
int PropertyDropDownHeight();

// A line of the style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot) across
// the middle of the rectangle, ending 4 pixels before its right edge; a style
// above 4 draws nothing at all.
void DrawLineStyleSample(QPainter* dc, const QRect& rect, COLORREF background, COLORREF colour, int style);
// A horizontal line ending 4 pixels before the right edge, with the head of the
// kind there: 0 none, 1 open, 2 filled, 3 end bar, 4 open with bar, 5 filled with
// bar. The head is 16 device pixels long and 8 high at every dpi.
void DrawArrowSample(QPainter* dc, const QRect& rect, COLORREF colour, COLORREF background, int kind);

// An item with a coordinate tag: 0, 'X', 'Y' or 'N' (a point number).
class CMFCPropertyGridProperty2 : public CMFCPropertyGridProperty
{
public:
    using CMFCPropertyGridProperty::CMFCPropertyGridProperty;
    int m_coordTag = 0;
    // The value of another type than the held one is ignored; an item being edited
    // ends its edit, takes the value and is edited again. The caller redraws.
    void SetValue(const QVariant& value) override;
};

// A text chosen from the options; an integer picks the option of that index.
class CMFCPropertyGridPropertyCombo : public CMFCPropertyGridProperty2
{
public:
    CMFCPropertyGridPropertyCombo(const QString& name, DWORD data);
    void SetValue(const QVariant& value) override;
    // The in-place list's selection; -1 while no list exists.
    int GetCurSel() const;
    // The option equal to the value, -1 for none.
    int FindValueIndex() const;
};

// A multiple choice of label items shown as one text.
class CMFCPropertyGridPropertyLabel : public CMFCPropertyGridPropertyCombo
{
public:
    CMFCPropertyGridPropertyLabel(const QString& name, DWORD data);
    void SetTicked(int index, bool ticked);
    bool IsTicked(int index) const { return m_ticked.count(index) != 0; }
    const std::set<int>& Ticked() const { return m_ticked; }

    // The ticked options joined by "; ", or the name of label item 0 ("ids_none").
    QString FormatProperty() const override;
    bool OnUpdateValue() override;
    bool OnEdit(const QPoint* point) override;
    void OnSelectCombo() override;
    QComboBox* CreateCombo(QWidget* parent, const QRect& rect) override;

private:
    std::set<int> m_ticked;
};

// The values of a segment list and its export entries; filled by its owner.
class CMFCPropertyGridPropertySegment : public CMFCPropertyGridPropertyCombo
{
public:
    using CMFCPropertyGridPropertyCombo::CMFCPropertyGridPropertyCombo;
    QComboBox* CreateCombo(QWidget* parent, const QRect& rect) override;
};

// A line style 0-4, shown as its sample.
class CMFCPropertyGridPropertyLineStyle : public CMFCPropertyGridProperty2
{
public:
    CMFCPropertyGridPropertyLineStyle(const QString& name, int value, DWORD data);
    void OnDrawValue(QPainter* painter, const QRect& rect) const override;
    QWidget* CreateInPlaceEdit(QWidget* parent, const QRect& rect) override;
    QComboBox* CreateCombo(QWidget* parent, const QRect& rect) override;
};

// An arrow head, shown as its sample. Class 0: kinds 0-5; class 1: 0 open and 1
// filled head (drawn as kinds 1 and 2); class 2: none, open or filled head.
class CMFCPropertyGridPropertyLineArrow : public CMFCPropertyGridProperty2
{
public:
    CMFCPropertyGridPropertyLineArrow(int arrowClass, const QString& name, int value, DWORD data);
    int ArrowClass() const { return m_arrowClass; }
    // The kind drawn for an option or value.
    int KindOf(int value) const { return m_arrowClass == 1 ? value + 1 : value; }
    void OnDrawValue(QPainter* painter, const QRect& rect) const override;
    QWidget* CreateInPlaceEdit(QWidget* parent, const QRect& rect) override;
    QComboBox* CreateCombo(QWidget* parent, const QRect& rect) override;

private:
    int m_arrowClass;
};

// A text whose button posts a message to the grid with the item as wParam.
class CMFCPropertyGridPropertyEditDlg : public CMFCPropertyGridProperty2
{
public:
    CMFCPropertyGridPropertyEditDlg(UINT message, const QString& name, const QString& value, DWORD data);
    UINT Message() const { return m_message; }
    bool HasButton() const override { return true; }
    void OnClickButton(const QPoint& point) override;

private:
    UINT m_message;
};

// The colour item whose button opens the program's colour popup at the value cell.
class CMFCPropertyGridColorProperty2 : public CMFCPropertyGridColorProperty
{
public:
    CMFCPropertyGridColorProperty2(const QString& name, COLORREF color, DWORD data);
    void OnClickButton(const QPoint& point) override;
};

// The drop-down lists of the sample items: every entry drawn as its sample in the
// owning grid's colours, a selected one white on the highlight colour.
class CComboBoxLineStyle : public QComboBox
{
    Q_OBJECT
public:
    CComboBoxLineStyle(CMFCPropertyGridCtrl* grid, QWidget* parent);
    CMFCPropertyGridCtrl* Grid() const { return m_grid; }

private:
    CMFCPropertyGridCtrl* m_grid;
};

class CComboBoxLineArrow : public QComboBox
{
    Q_OBJECT
public:
    CComboBoxLineArrow(CMFCPropertyGridCtrl* grid, int arrowClass, QWidget* parent);
    CMFCPropertyGridCtrl* Grid() const { return m_grid; }
    int ArrowClass() const { return m_arrowClass; }

private:
    CMFCPropertyGridCtrl* m_grid;
    int m_arrowClass;
};
