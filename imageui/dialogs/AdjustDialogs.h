#pragma once
// The adjustment dialogs that preview their operation live on the view's image:
// brightness and contrast, colour in four colour models, gamma, and highlight /
// midtone / shadow. Each slider computes nothing while its thumb is dragged; when
// it settles on a new value (release, keys, a click on the track) the view's image
// is put back from the current undo entry and the whole operation runs with every
// current value. OK puts it back and applies once more; Cancel only puts it back.
// The creator saved the image in the history before opening the dialog and pushes
// the entry after OK.

#include "imageui/commands/ImageCommandDialogs.h"
#include "ui/Dialog.h"

#include <array>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// What the four dialogs share: the image slot, the refresh callback, the view, the
// OK button and the preview round.
class CAdjustPreviewDialog : public CDialog
{
public:
    CAdjustPreviewDialog(const ImageDialogContext& context, QWidget* parent);

    QPushButton* OkButton() const { return m_ok; }

protected:
    // The dialog's whole operation on the image in the slot; false when it changed
    // nothing (only gamma says so: the view is then not redrawn).
    virtual bool Apply(PackedDib* image) = 0;

    // A slider settled on `value`: nothing when `*member` already holds it, else the
    // member and its text take it and the preview runs.
    void OnSlider(int value, int* member, QLabel* text);
    // Restore, apply, refresh (the refresh only when Apply changed something).
    void Preview();
    QSlider* MakeSlider(int id, int minimum, int maximum, int tick);
    // The row of OK (disabled until a value changes) and Cancel.
    QWidget* MakeButtons();

    void OnOK() override;
    void OnCancel() override;

private:
    void Restore();
    void Refresh();

    ImageDialogContext m_context;
    QPushButton* m_ok = nullptr;
    // A preview has touched the image; Cancel restores only then, so an untouched
    // dialog leaves the window's modified flag alone.
    bool m_previewed = false;
};

class CAdjustBCDlg : public CAdjustPreviewDialog
{
public:
    enum : int { kTemplateId = 519, kBrightnessSlider = 1389, kBrightnessText = 1405, kContrastSlider = 1223,
                 kContrastText = 1407 };

    explicit CAdjustBCDlg(const ImageDialogContext& context, QWidget* parent = nullptr);
    int Brightness() const { return m_brightness; }
    int Contrast() const { return m_contrast; }

protected:
    void OnInitDialog() override;
    bool Apply(PackedDib* image) override;

private:
    int m_brightness = 0;
    int m_contrast = 0;
    QSlider* m_brightnessSlider;
    QSlider* m_contrastSlider;
    QLabel* m_brightnessText;
    QLabel* m_contrastText;
};

class CAdjustColorDlg : public CAdjustPreviewDialog
{
public:
    enum : int { kTemplateId = 527, kTopSlider = 1421, kMiddleSlider = 1423, kBottomSlider = 1425,
                 kTopValue = 1483, kMiddleValue = 1487, kBottomValue = 1491, kTopLetter = 1470,
                 kMiddleLetter = 1473, kBottomLetter = 1477, kRgbButton = 1146, kCmyButton = 1026,
                 kHsiButton = 1159, kHlsButton = 1165 };

    explicit CAdjustColorDlg(const ImageDialogContext& context, QWidget* parent = nullptr);
    int Model() const { return m_model; }
    // Top, middle, bottom.
    const std::array<int, 3>& Values() const { return m_values; }
    // The model's letters, slider ranges and tick steps; the values go to 0 and OK is
    // disabled. The image keeps the last preview until a slider moves.
    void SetModel(int model);

protected:
    void OnInitDialog() override;
    bool Apply(PackedDib* image) override;

private:
    int m_model = 0;
    std::array<int, 3> m_values{};
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_valueTexts{};
    std::array<QLabel*, 3> m_letters{};
    std::array<QRadioButton*, 4> m_modelButtons{};
};

class CAdjustGammaDlg : public CAdjustPreviewDialog
{
public:
    enum : int { kTemplateId = 508, kSlider = 1217, kText = 1408 };

    CAdjustGammaDlg(const ImageDialogContext& context, int position, double gamma, QWidget* parent = nullptr);
    double Gamma() const { return m_gamma; }
    int Position() const { return m_position; }
    // The text of a slider position: "0.0" to "3.0".
    static QString PositionText(int position);

protected:
    void OnInitDialog() override;
    bool Apply(PackedDib* image) override;

private:
    double m_gamma;
    int m_position;
    QSlider* m_slider;
    QLabel* m_text;
};

class CAdjustHmsDlg : public CAdjustPreviewDialog
{
public:
    enum : int { kTemplateId = 509, kHighlightSlider = 1313, kMidtoneSlider = 1320, kShadowSlider = 1339,
                 kHighlightText = 1414, kMidtoneText = 1415, kShadowText = 1416 };

    explicit CAdjustHmsDlg(const ImageDialogContext& context, QWidget* parent = nullptr);
    int Highlight() const { return m_highlight; }
    int Midtone() const { return m_midtone; }
    int Shadow() const { return m_shadow; }

protected:
    void OnInitDialog() override;
    bool Apply(PackedDib* image) override;

private:
    int m_highlight = 0;
    int m_midtone = 0;
    int m_shadow = 0;
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_texts{};
};
