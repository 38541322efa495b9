#pragma once
// The live side's notices that have no one window to come from: the camera pane's
// busy bits (set by the live window, the still and timed captures, recording and
// the live compositions), the status-bar panes that follow the live source, and
// full screen, which hides the main window's bars. Each live window also announces
// itself here as it is made, so that the parts above connect to its own signals.
// The main window's live part owns one, connects to it once and hands it to the
// windows the main window makes (view/LiveWindowServices.h); a window made without
// one has its own, which nothing hears. Every notice is sent on the UI thread.

#include <QObject>
#include <QString>

#include <cstdint>

class CVideoFrame;

class LiveNotifier : public QObject
{
    Q_OBJECT
signals:
    // A live or playback window was made (sent from its constructor, before it
    // opens a source).
    void liveWindowMade(CVideoFrame* frame);
    // The camera pane's busy bits: `bits` set when `value` is non-zero, else cleared.
    void busyChanged(int value, std::uint32_t bits);
    // The status-bar pane of a command id shows the text.
    void statusPaneText(unsigned paneId, const QString& text);
    // The pane's tip; an empty text removes it.
    void statusPaneTip(unsigned paneId, const QString& tip);
    // The pane's progress bar (range 100) at `percent`; below 0 it is switched off.
    void statusPaneProgress(unsigned paneId, int percent);
    // A view went full screen (true) or back into its frame.
    void fullScreenChanged(bool fullScreen);
    // The live stitching's state icon in the status bar.
    void stitchStatusIconChanged(int state);
};
