#pragma once
// The view's side of counting: the counting library's segmentation of the image
// with its undo entries, the labels burnt into the image, the selected objects,
// the count region (the selection rectangle when the result pane limits the
// count to it), the categories, the previews and colour probes of the method
// pages, the split strokes that cut objects apart, the marks of manual counting
// and the two counting commands. The view owns one and routes the left button to
// it while a counting dialog or a split stroke has the mouse.

#include "view/counting/CountRecords.h"
#include "libs/ostimar/olvo.h"
#include "view/ViewCollaborator.h"
#include "view/ViewDialogs.h"

#include <QPoint>

#include <cstdint>
#include <vector>

class ViewCounting : private ViewCollaborator
{
public:
    explicit ViewCounting(CScopeView& view);

    // ID_PROCESS_COUNT_AUTO, ID_PROCESS_COUNT_MANUAL and the split button's state
    // (ID_OBJECT_SPLIT), registered on the view.
    void RegisterCommands();
    void OnCountAuto();
    void OnCountManual();
    bool CanCountAuto() const;
    bool CanCountManual() const;
    bool CanSplitObjects() const;
    // A segmentation runs on the view, or it may start one.
    bool CanSegment() const;

    // --- The segmentation ---------------------------------------------------------
    // The library's segmentation of the image; 0 for none. While it exists the
    // image is the library's rendered result.
    OlvoSegmHandle SegmHandle() const { return m_segmHandle; }
    // Makes sure a segmentation exists: the untouched image is kept by the undo
    // history and the start gets an "ids_objcount" entry. Nothing when the library
    // refuses the image.
    void StartSegmentation();
    // Ends it and clears the counting state; the image keeps the last result.
    void EndSegmentation();
    // After every change of the result: labels, the image marked modified and
    // repainted, result list. The cleared form drops the selected objects first.
    void Refresh(bool clearSelection);
    // Burns the object labels into the image as the label setting says.
    void DrawLabels();
    // The selected rows of the result list become the selected objects.
    void SelectObjectsFromList();
    // Shows one method's result alone (the method pages).
    void PreviewMethod(const CountMethodParam& param, const SegmRenderBlock& render);
    // The colour under a client point for the open method page of the automatic
    // counting dialog; -1 each without one.
    PixelColor GetSegmPixelColor(const QPoint& client);
    // WM_USER+206 with code 18: the labels follow the new length unit.
    void OnUnitChange(int code);
    // The count follows the selection (the whole image without one): the
    // library's answer, 0 without a segmentation.
    int ApplyRoi();

    std::vector<CountCategory>& Categories() { return m_categories; }
    const std::vector<std::uint32_t>& SelectedIds() const { return m_selectedIds; }
    void ClearSelectedIds() { m_selectedIds.clear(); }
    // The count is limited to the selection rectangle (the result pane's switch).
    bool RoiEnabled() const { return m_roiEnabled; }
    void SetRoiEnabled(bool on) { m_roiEnabled = on; }
    // The colour-cube page's probe: 0 one pixel, 1 3 x 3, 2 5 x 5.
    int PickNeighbourhood() const { return m_pickNeighbourhood; }
    void SetPickNeighbourhood(int n) { m_pickNeighbourhood = n; }

    // --- Manual counting ----------------------------------------------------------
    // The marks the view keeps while the dialog counts on another view.
    std::vector<ManualCountMarkType>& CountMarks() { return m_marks; }
    // A left click while the manual count dialog is open: a mark of the current
    // type at the point, or in delete mode the marks under it go. True when a mark
    // was added or removed.
    bool ManualClick(const QPoint& point);

    // --- Split strokes --------------------------------------------------------------
    // Object splitting: left-button strokes cut counted objects apart.
    void SetSplitStrokeMode(bool on) { m_splitStroke = on; }
    bool IsSplitStrokeMode() const { return m_splitStroke; }
    // The stroke in image points, rows bottom-up.
    const std::vector<QPoint>& SplitStroke() const { return m_splitPoints; }
    // The press starts a stroke and holds the mouse, each move draws its next
    // segment, the release cuts the objects along it (one undo entry).
    void BeginSplitStroke(const QPoint& point);
    void ContinueSplitStroke(const QPoint& point);
    void EndSplitStroke(bool released);

    // Set while the view marks the mouse position for the counting histogram page;
    // the view's ClearPointerMark message clears it.
    bool PointerMark() const { return m_pointerMark; }
    void SetPointerMark(bool mark) { m_pointerMark = mark; }

private:
    void DrawSplitSegment(const QPoint& from, const QPoint& to);
    void AddSplit(const std::vector<QPoint>& stroke, unsigned id);
    // The image point under a client point, rows bottom-up as the library counts.
    QPoint StrokePoint(const QPoint& client) const;

    OlvoSegmHandle m_segmHandle = 0;
    std::vector<std::uint32_t> m_selectedIds;
    bool m_roiEnabled = false;
    int m_pickNeighbourhood = 0;
    std::vector<CountCategory> m_categories;
    std::vector<ManualCountMarkType> m_marks;
    bool m_splitStroke = false;
    std::vector<QPoint> m_splitPoints; // image points, rows bottom-up
    bool m_pointerMark = false;
};
