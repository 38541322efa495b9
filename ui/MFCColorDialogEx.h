#pragma once
// The program's full colour dialog: a standard page of ready colours and a custom
// page, the new and the current colour side by side, and a button that picks a
// colour from the screen. Outside English its texts come from the translations.

#include "ui/Dialog.h"

#include "platform/WinTypes.h"

class ColorCellGrid;
class CMFCCustomColorsPropertyPageEx;
class QLabel;
class QPushButton;
class QTabWidget;

class CMFCColorDialogEx : public CDialog
{
    Q_OBJECT
public:
    explicit CMFCColorDialogEx(COLORREF initial, QWidget* parent = nullptr);

    // The chosen colour (the initial one until the user picks another).
    COLORREF GetColor() const { return m_color; }
    void SetNewColor(COLORREF color);

    QTabWidget* Pages() const { return m_pages; }
    QPushButton* PickButton() const { return m_pick; }
    CMFCCustomColorsPropertyPageEx* CustomPage() const { return m_custom; }
    ColorCellGrid* StandardColors() const { return m_standardColors; }

protected:
    void OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void TranslateTexts();
    void StartPicking();
    void StopPicking();

    COLORREF m_color;
    COLORREF m_initial;
    bool m_picking = false;
    QTabWidget* m_pages;
    QWidget* m_standardPage;
    ColorCellGrid* m_standardColors;
    CMFCCustomColorsPropertyPageEx* m_custom;
    QLabel* m_newSwatch;
    QLabel* m_currentSwatch;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_pick;
};
