#pragma once
// The text overlay page: where the live video shows its date, scale with the
// magnification and clarity factor, in which font, background and colours. It is
// the first page of the video overlay sheet, and in the astronomy edition also a
// page of the preferences, where its reduced form has no scale.

#include "libs/velcor/velcor.h"
#include "ui/PropertySheet.h"

#include <functional>

class CColorButton;
class QCheckBox;
class QComboBox;

class CMarkerTxtPage : public CMFCPropertyPage
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 148;
    static constexpr int kReducedTemplateId = 1356;
    static constexpr COLORREF kScaleColor = 0x00FFFF;   // yellow
    static constexpr COLORREF kDateColor = 0x00FF00;    // green
    static constexpr COLORREF kClarityColor = 0xFF0000; // blue

    // `astronomy` chooses the reduced form and the title "ids_video"; `mainFrame`
    // gives the window told that the text overlay changed.
    CMarkerTxtPage(bool astronomy, std::function<QWidget*()> mainFrame, QWidget* parent = nullptr);

    bool OnApply() override;

    int TemplateId() const { return m_astronomy ? kReducedTemplateId : kTemplateId; }
    const MarkerText& Overlay() const { return m_text; }
    QComboBox* PositionList() const { return m_position; }
    QComboBox* FontSizeList() const { return m_fontSize; }
    QComboBox* BackgroundList() const { return m_background; }
    QComboBox* WeightList() const { return m_weight; }
    QComboBox* DateList() const { return m_date; }
    CColorButton* DateColorButton() const { return m_dateColor; }
    // Null in the reduced form.
    QComboBox* ScaleSizeList() const { return m_scaleSize; }
    QCheckBox* ScaleBox() const { return m_showScale; }
    CColorButton* ScaleColorButton() const { return m_scaleColor; }
    QCheckBox* MagnificationBox() const { return m_magnification; }
    QCheckBox* ClarityBox() const { return m_clarity; }
    CColorButton* ClarityColorButton() const { return m_clarityColor; }

protected:
    void OnInitDialog() override;

private:
    void EnableScale();

    bool m_astronomy;
    std::function<QWidget*()> m_mainFrame;
    MarkerText m_text{};
    QComboBox* m_position;
    QComboBox* m_fontSize;
    QComboBox* m_background;
    QComboBox* m_weight;
    QComboBox* m_date;
    CColorButton* m_dateColor;
    QComboBox* m_scaleSize = nullptr;
    QCheckBox* m_showScale = nullptr;
    CColorButton* m_scaleColor = nullptr;
    QCheckBox* m_magnification;
    QCheckBox* m_clarity;
    CColorButton* m_clarityColor;
};
