#pragma once
// The tone-curve editor: four curves (every channel, red, green, blue), each either
// a smooth curve through control points or a table drawn free-hand. The dialog fills
// the record's tables and calls its callbacks; it never touches the image itself.

#include "imaging/PackedDib.h"
#include "imageui/dialogs/CurveFit.h"
#include "ui/Dialog.h"

#include <QWidget>

#include <cstdint>

class CScopeView;
class QPushButton;

struct CurveRecord
{
    PackedDib* image = nullptr;
    std::int32_t grey = 0;
    std::int32_t grid = 1;
    // 0 points, 1 free-hand.
    std::int32_t mode = 0;
    // 0 every channel, 1 red, 2 green, 3 blue.
    std::int32_t channel = 0;
    std::int32_t freeHand[4][256] = {};
    // Heap arrays (std::malloc) in ascending x; the dialog frees them.
    CurvePoint* points[4] = {};
    std::int32_t counts[4] = {};
    std::int32_t curves[4][256] = {};
    void (*preview)(CurveRecord* record) = nullptr;
    void (*apply)(CurveRecord* record) = nullptr;
};

// Identity tables and the two points (0, 0), (255, 255) per channel; false without memory.
bool InitCurveRecord(CurveRecord& record);

// The saved image with the record's tables applied, in place, and the view refreshed.
void CurvePreview(CurveRecord* record);
// As CurvePreview, then an undo entry.
void CurveApply(CurveRecord* record);

class CCurve3Ctrl : public QWidget
{
public:
    enum { kId = 1130 };
    // The most points a curve holds.
    static constexpr int kMaxPoints = 63;

    CCurve3Ctrl(CurveRecord* record, QWidget* parent = nullptr);

    void SetGrid(bool grid);
    int Selected() const { return m_selected; }
    // Builds the table of the current channel (vertical levels from the top).
    bool BuildCurveTable(std::int32_t table[256]) const;
    // Every channel's output table in points mode; false when a fit fails.
    bool ApplyCurves();
    // Runs the preview: ApplyCurves and, when it succeeds, the record's callback.
    void RunPreview();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Input level and vertical level (0 at the top) of a position; a press and a right
    // release read the input level one to the left (`offset` 1).
    QPoint Levels(QPoint position, int offset) const;
    int Find(int x, int output, bool* close) const;
    void DeletePoint(int index);

    int m_selected = -1;
    QPoint m_last;
    CurveRecord* m_record;
    bool m_grid = true;
    bool m_dragging = false;
};

class CCurve3Dlg : public CDialog
{
public:
    enum
    {
        IDD = 112,
        kGrid = 1135,
        kChannelAll = 1266,
        kChannelRed = 1274,
        kChannelGreen = 1284,
        kChannelBlue = 1293,
        kPoints = 1092,
        kFreeHand = 1101,
        kApply = 1191,
        kReset = 1019,
        kOk = 1401,
        kCancel = 1403,
    };

    CCurve3Dlg(CurveRecord* record, QWidget* parent = nullptr);
    ~CCurve3Dlg() override;

    CCurve3Ctrl* Control() const { return m_control; }
    CurveRecord* Record() const { return m_record; }

protected:
    void OnInitDialog() override;

private:
    void SelectChannel(int channel);
    void SelectMode(int mode);
    void OnReset();
    void UpdateButtons();

    CurveRecord* m_record;
    CCurve3Ctrl* m_control;
    QPushButton* m_channels[4];
    QPushButton* m_modes[2];
    QPushButton* m_apply;
};

// The Curve entry of the command table.
int RunCurveDialog(PackedDib** slot, CScopeView* view);
