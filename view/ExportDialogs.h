#pragma once
// The label-font questions of exported images. The text of an exported image
// scales with the image: each dialog shows a base size that the image height
// gives, a zoom in percent of it (25-400) and a font weight (0 normal, 1 bold,
// 2 heavy), and stores zoom and weight in its profile section on OK.

#include "ui/Dialog.h"

#include <QString>

class QComboBox;
class QLabel;
class QSlider;

// What the two dialogs share: the sizes in integer arithmetic, the slider, the
// weight list, "Defaults", and OK writing to the dialog's section.
class CExportFontDlgBase : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kBaseId = 1141;
    static constexpr int kSizeId = 1177;
    static constexpr int kSliderId = 1409;
    static constexpr int kWeightId = 1156;
    static constexpr int kDefaultsId = 1092;

    int Base() const { return m_base; }
    int Zoom() const { return m_zoom; }
    int Weight() const { return m_weight; }
    // zoom x base / 100.
    int ResultSize() const { return m_size; }

    QSlider* Slider() const { return m_slider; }
    QComboBox* WeightList() const { return m_weights; }

    // "Defaults": zoom 100, size = base, weight bold; nothing is written yet.
    void OnDefaults();

protected:
    CExportFontDlgBase(int base, int zoom, int weight, QString section, QString zoomKey, QString weightKey,
                       bool fontSizes, QWidget* parent);

    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnSliderMoved();
    void ShowSizes();

    int m_base;
    int m_size;
    int m_weight;
    int m_zoom;
    QString m_section;
    QString m_zoomKey;
    QString m_weightKey;
    bool m_fontSizes;
    QLabel* m_baseText;
    QLabel* m_sizeText = nullptr;
    QSlider* m_slider;
    QComboBox* m_weights;
};

// The label font of measurement objects in an exported image (template 1555).
// Base: the image height x 16 / 1024, a font height; ("ExportOptions",
// "fontzoom") and ("ExportOptions", "fontweight") clamped to 25-400 and 0-2.
class CExportOptionsDlg : public CExportFontDlgBase
{
    Q_OBJECT
public:
    explicit CExportOptionsDlg(int imageHeight, QWidget* parent = nullptr);
    int FontHeight() const { return ResultSize(); }
    int FontWeight() const { return Weight(); }
};

// The marks and labels of the manual count in an exported image (template 1641):
// the size in percent. The view reads base, zoom and weight ("ManualCountExport")
// and hands them over clamped.
class CManualCountExportDlg : public CExportFontDlgBase
{
    Q_OBJECT
public:
    CManualCountExportDlg(int base, int zoom, int weight, QWidget* parent = nullptr);
};

// The start values of the manual-count export for an image of that height: base =
// height x 100 / 1024, ("ManualCountExport", "zoom") held to 25-400 and
// ("ManualCountExport", "weight") to 0-2.
struct ManualCountExportValues
{
    int base;
    int zoom;
    int weight;
};
ManualCountExportValues ManualCountExportStart(int imageHeight);
