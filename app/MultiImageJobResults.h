#pragma once
// What the main frame does with the multi-image jobs: a finished stitching, HDR or
// focus-stacking job opens its result in a new image window or shows its failure,
// a composition shows, releases or hands over its result image, the folder
// browser's composition commands run over its list, and the live focus stacking
// and stitching windows are made as the frame's children. The main frame owns it
// and routes the jobs' messages to it.

#include "platform/WinTypes.h"

class CMainFrame;
class CommandUi;
struct Message;

class MultiImageJobResults
{
public:
    // Installs what the live compositions ask of the frame; the destructor takes
    // it back.
    explicit MultiImageJobResults(CMainFrame& frame);
    ~MultiImageJobResults();
    MultiImageJobResults(const MultiImageJobResults&) = delete;
    MultiImageJobResults& operator=(const MultiImageJobResults&) = delete;

    // WM_USER+131, +132, +135 (stitching open images, stitching files, HDR of
    // files), the focus stacking's result and WM_USER+122 (a composition's result
    // image); false for other messages. `result` is the message's answer.
    bool OnMessage(Message& m, LRESULT& result);

    // The folder browser's composition commands over its list, and whether the
    // list allows one (focus stacking and colour composite; false for others).
    void RunBrowserComposition(unsigned id);
    static bool BrowserCompositionEnabled(unsigned id);

    // The states of Process > Stitch and Process > High Dynamic Range.
    void UpdateStitchCommand(CommandUi& ui) const;
    static void UpdateHdrCommand(CommandUi& ui);

private:
    // The message carries the worker's reference to the job's context; the
    // handler shows the result or the failure and drops the reference.
    static void OnStitchDone(Message& m);
    static void OnStitchFilesResult(Message& m);
    static void OnHdrFilesResult(Message& m);
    static void OnFocusStackResult(Message& m);
    // 0 shows the record's image (in its window, else a new one), 1 releases and
    // closes that window, 2 hands the image over to a new window, 3 releases every
    // window; -1 when there was nothing to show.
    static LRESULT OnCompositeResult(WPARAM record, LPARAM action);

    CMainFrame& m_frame;
};
