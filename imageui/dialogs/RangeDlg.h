#pragma once
// The range dialog: a level range low-high chosen against the image's histograms by
// dragging the two markers or the band between them, or typing the limits; every
// change previews the range on the view's image.

#include "imageui/dialogs/LevelPlot.h"
#include "imageui/dialogs/RangeRecord.h"
#include "ui/ResizableDialog.h"

#include <QFont>
#include <QWidget>

class CScopeView;
class QLineEdit;
class QPainter;
class QPushButton;

// The font of the level labels: the UI font at 8 points with a light weight.
QFont LevelLabelFont();

// The frame, axes and histograms of a range or threshold control (display mode 1
// one histogram, 4 four); false when no markers belong on it (mode 0, or no counts).
bool PaintLevelPlot(QPainter& painter, const QWidget* control, const std::uint32_t (*histograms)[256], int mode,
                    const QFont& font);
// A level's marker: a green line and a blue one 3 pixels to its right.
void DrawLevelMarker(QPainter& painter, const LevelPlot& plot, int level);

class CRangeCtrl : public QWidget
{
public:
    enum Drag { DragNone, DragLow, DragHigh, DragBand };

    CRangeCtrl(RangeRecord* record, const QFont& font, QWidget* parent);

    // 1 one histogram, 4 four, 0 nothing.
    void SetMode(int mode);
    int Mode() const { return m_mode; }
    void SetEdits(QLineEdit* low, QLineEdit* high);
    int Low() const { return m_low; }
    int High() const { return m_high; }
    // Both limits without a preview (the dialog's first values, a best fit).
    void SetRange(int low, int high);
    // A limit typed into an edit: redraws, swaps a low above the high (rewriting
    // the edits), then sets the record and previews.
    void SetLow(int low);
    void SetHigh(int high);

    LevelPlot Plot() const;
    // The x where a marker of the level is drawn (the green line).
    int MarkerXOf(int level) const { return Plot().MarkerX(level); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetLimit(int value, bool low);
    void Notify();
    void WriteEdits();
    void RepaintMarkers(int oldLow, int oldHigh);
    int DrawnHighLevel(int low, int high) const { return high == low ? high + 1 : high; }
    QRect MarkerBand(int level) const;

    RangeRecord* m_record;
    QFont m_font;
    int m_mode = 0;
    int m_low = 0;
    int m_high = 255;
    Drag m_drag = DragNone;
    int m_dragX = 0;
    int m_dragLow = 0;
    int m_dragHigh = 0;
    std::pair<int, int> m_confine{0, 0};
    QLineEdit* m_lowEdit = nullptr;
    QLineEdit* m_highEdit = nullptr;
};

class CRangeDlg : public CResizableDialog
{
public:
    enum
    {
        IDD = 137,
        kLowEdit = 1009,
        kLowSpin = 1163,
        kHighEdit = 1017,
        kHighSpin = 1282,
        kControl = 1098,
        kUpdate = 1038,
        kReset = 1019,
        kBestFit = 1073,
        kInvert = 1083,
    };

    explicit CRangeDlg(RangeRecord* record, QWidget* parent = nullptr);

    CRangeCtrl* Control() const { return m_control; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnEdit(bool low);
    void OnReset();
    void OnBestFit();

    RangeRecord* m_record;
    CRangeCtrl* m_control;
    QLineEdit* m_lowEdit;
    QLineEdit* m_highEdit;
    bool m_initialised = false;
};

// Process > Range: the dialog over the preview protocol; on OK the range applied
// to the image as it was and "<ids_pdrange>: <low> <high>" pushed. Non-zero when
// a result was kept.
int RunRangeDialog(PackedDib** slot, CScopeView* view);
