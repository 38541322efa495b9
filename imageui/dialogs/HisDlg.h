#pragma once
// The histogram dialog: the histogram of an image for its luminosity or one colour
// channel. Moving the pointer over the graph reads off the level under it; dragging
// selects a range of levels whose pixel count and share of the image are shown.

#include "imageui/dialogs/HistogramTables.h"
#include "ui/ResizableDialog.h"

#include <QCursor>
#include <QWidget>

class CHisDlg;
class QComboBox;
class QFrame;
class QLabel;

class CHisGraph : public QWidget
{
public:
    CHisGraph(CHisDlg* owner, QWidget* parent);

    void ComputeHistogram(const PackedDib* image) { m_tables.Compute(image); }
    const HistogramTables& Tables() const { return m_tables; }
    void SetGraphCursor(const QCursor& cursor) { setCursor(cursor); }

    // The inner width and height (one pixel of frame on each side).
    int InnerWidth() const { return std::max(0, width() - 2); }
    int InnerHeight() const { return std::max(0, height() - 2); }
    // The level under a client x, 0..255.
    int LevelAt(int x) const;
    // The x of a level's first column (for tests and the band).
    int XOfLevel(int level) const;
    // True while a range is being dragged.
    bool IsDragging() const { return m_dragging; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CHisDlg* m_owner;
    HistogramTables m_tables;
    bool m_dragging = false;
    int m_anchorX = 0;
    int m_lastX = 0;
};

class CHisDlg : public CResizableDialog
{
public:
    // The image is read while the dialog is open; `total` is its pixel count.
    CHisDlg(const PackedDib* image, QWidget* parent = nullptr);

    CHisGraph* Graph() const { return m_graph; }
    int Channel() const { return m_channel; }
    std::int64_t Total() const { return m_total; }

    // "Level:" "%d...%d" with the low and high level, "Percentile:" "%.2f %%",
    // "Count:" the count's absolute value.
    void UpdateReadouts();
    // The three read-outs emptied.
    void ClearReadouts();

    // What the graph reports.
    void ShowLevel(int level);
    void StartRange(int level);
    void DragRange(int level);

protected:
    void OnInitDialog() override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void OnChannel(int index);
    void ShowPercent(std::int64_t count);

    std::int32_t m_count = 0;
    int m_anchorLevel = 0;
    int m_highLevel = 0;
    int m_lowLevel = 0;
    int m_pointerLevel = 0;
    int m_channel = 0;
    std::int64_t m_total = 0;
    double m_percent = 0;
    const PackedDib* m_image;

    CHisGraph* m_graph;
    QWidget* m_refBar;
    QComboBox* m_channelList;
    QLabel* m_level;
    QLabel* m_countText;
    QLabel* m_pixels;
    QLabel* m_percentText;
};
