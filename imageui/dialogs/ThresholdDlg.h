#pragma once
// The binary dialog: one level chosen against the image's histograms by dragging
// the marker or typing it; every change previews the black-and-white image on the
// view. It opens at the automatic level with its preview applied.

#include "imaging/PackedDib.h"
#include "imageui/dialogs/LevelPlot.h"
#include "ui/Dialog.h"

#include <QFont>
#include <QWidget>

#include <cstdint>

class CScopeView;
class QLineEdit;

struct ThresholdRecord
{
    PackedDib** slot = nullptr;
    std::int32_t reserved = 0;
    std::int32_t level = 255;
    // 1 when the image has colour: four histograms are shown.
    std::int32_t color = 0;
    // Luminance, red, green, blue.
    std::uint32_t histograms[4][256] = {};
    void (*preview)(ThresholdRecord* record) = nullptr;
    void (*autoLevel)(ThresholdRecord* record) = nullptr;
};

// The saved image thresholded at the record's level, in a new block put into the
// slot. Without memory the old block stays and the out-of-memory box is shown.
void ThresholdPreview(ThresholdRecord* record);
// The automatic level of the saved image into the record, then its preview.
void ThresholdAutoPreview(ThresholdRecord* record);

class CThresholdCtrl : public QWidget
{
public:
    CThresholdCtrl(ThresholdRecord* record, const QFont& font, QWidget* parent);

    void SetMode(int mode);
    int Mode() const { return m_mode; }
    void SetEdit(QLineEdit* edit) { m_edit = edit; }
    int Level() const { return m_level; }
    // Stores the level, shows it in the edit, repaints.
    void SetLevel(int level);
    // A level typed into the edit: redraws the marker, sets the record, previews.
    void TypeLevel(int level);
    LevelPlot Plot() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Notify();
    void WriteEdit();
    QRect MarkerBand(int level) const;

    ThresholdRecord* m_record;
    QFont m_font;
    int m_mode = 0;
    int m_level = 255;
    bool m_dragging = false;
    QLineEdit* m_edit = nullptr;
};

class CThresholdDlg : public CDialog
{
public:
    enum
    {
        IDD = 150,
        kLevelEdit = 1009,
        kLevelSpin = 1149,
        kControl = 1098,
        kBestFit = 1073,
    };

    explicit CThresholdDlg(ThresholdRecord* record, const QFont& font, QWidget* parent = nullptr);

    CThresholdCtrl* Control() const { return m_control; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnEdit();
    void Layout();

    ThresholdRecord* m_record;
    CThresholdCtrl* m_control;
    QLineEdit* m_edit;
    bool m_initialised = false;
};

// Process > Binary: the dialog over the preview protocol; on OK the last preview
// is kept and "<ids_pdbinary>: <level>" pushed. Non-zero when a result was kept.
int RunThresholdDialog(PackedDib** slot, CScopeView* view);
