#pragma once
// The numbers of untitled images: the next one takes the number after the last
// one given ("0001", "0002", ...), whatever windows were closed in between; the
// live focus-stacking and stitching windows count apart ("EDF1", "Stitch1", ...),
// and so do the ids of the counting's segmentations and splits, which are never
// used twice in a run. The program keeps one for all its windows.

class UntitledNumbers
{
public:
    unsigned Next() { return ++m_last; }
    // The number the last untitled image was given; 0 before any.
    unsigned Last() const { return m_last; }
    unsigned NextFocusStack() { return ++m_focusStacks; }
    unsigned NextStitch() { return ++m_stitches; }
    unsigned NextSegmentationId() { return ++m_segmentations; }
    unsigned LastSegmentationId() const { return m_segmentations; }

private:
    unsigned m_last = 0;
    unsigned m_focusStacks = 0;
    unsigned m_stitches = 0;
    unsigned m_segmentations = 0;
};
