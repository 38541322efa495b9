#pragma once
// The dye colour pickers: CDialogSelectColor chooses a colour by hue, by one of
// seven fixed colours or by a dye of the dye list; CDialogAddImage adds the choice
// of the background channel for the colour composite.

#include "compose/composite/CompositeMath.h"
#include "ui/Dialog.h"

#include <QPushButton>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;

// A button that shows a colour inside its frame.
class CExtraColorButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CExtraColorButton(QWidget* parent = nullptr);
    COLORREF Color() const { return m_color; }
    void SetColor(COLORREF color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_color = 0xC0C0C0;
};

// The hue circle drawn in one-pixel columns.
class CGradient : public QWidget
{
    Q_OBJECT
public:
    explicit CGradient(QWidget* parent = nullptr);
    COLORREF BaseColor() const { return m_base; }
    void SetBaseColor(COLORREF color);
    // The 360 colours of the circle from the base colour's hue.
    static std::array<COLORREF, 360> BuildHueTable(COLORREF base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_base = 0x0000FF;
};

class CDialogSelectColor : public CDialog
{
    Q_OBJECT
public:
    static constexpr int IDD = 1081;
    enum Mode { ModeInitial = 0, ModeHue = 1, ModeFixed = 2, ModeDye = 3 };

    // `name` (may be null) preselects the dye of that name and colour.
    CDialogSelectColor(COLORREF initial, const QString* name, int templateId = IDD, QWidget* parent = nullptr);

    COLORREF Color() const { return m_color; }
    QString Name() const { return m_name; }
    int SelectionMode() const { return m_mode; }

    // The colours the seven fixed buttons pick (red and magenta are not quite the
    // colours their swatches show).
    static const std::array<std::pair<int, COLORREF>, 7>& FixedColors();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void UpdateDisplay();
    // Enables what a background choice leaves open.
    void EnableChoices(bool enabled);
    QWidget* ChoicesArea() const { return m_choices; }

private:
    void SelectHue(int position);
    void SelectFixed(COLORREF color);
    void SelectDye(int index);

    COLORREF m_color;
    QString m_name;
    int m_mode = ModeInitial;
    int m_slider = 0;
    int m_comboIndex = 0;
    COLORREF m_initial;
    CGradient* m_gradient = nullptr;
    QSlider* m_hue = nullptr;
    QComboBox* m_dyes = nullptr;
    CExtraColorButton* m_selectedSwatch = nullptr;
    CExtraColorButton* m_currentSwatch = nullptr;
    CExtraColorButton* m_dyeSwatch = nullptr;
    QLabel* m_selectedText = nullptr;
    QLabel* m_currentText = nullptr;
    QWidget* m_choices = nullptr;
};

// The picker with a "Background" check box: the caller uses white for a background.
class CDialogAddImage : public CDialogSelectColor
{
    Q_OBJECT
public:
    static constexpr int IDD = 409;
    CDialogAddImage(COLORREF initial, const QString* name, bool backgroundAllowed, bool background,
                    QWidget* parent = nullptr);
    bool Background() const { return m_background; }

protected:
    void OnInitDialog() override;

private:
    bool m_backgroundAllowed;
    bool m_background;
    QCheckBox* m_check = nullptr;
};

// Runs the picker modally; the chosen colour (the dye's name, maybe empty, in
// `name`), or kNoColor when cancelled.
COLORREF PickDyeColor(QWidget* owner, COLORREF initial, QString* name);

// "%s: %03d, %s: %03d, %s: %03d" with the translated names of red, green and blue.
QString ColorComponentsText(COLORREF color);
