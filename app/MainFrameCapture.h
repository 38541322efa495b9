#pragma once
// The states of the Capture menu's items and the folders its commands open, apart
// from the frame so that each rule can be asked on its own.

#include "core/CaptureOffers.h"

#include <QString>

class CommandUi;
class CScopeFrame;

// Each rule asks about the live window `live`, null while there is none.

// Record: "Stop" while recording, else "Start", enabled when a recording
// may start in the live window.
void UpdateRecordCommand(CommandUi& ui, const CScopeFrame* live);
// Batch record: checked while a batch runs; enabled then, or when a
// recording may start from a camera of the camera SDK.
void UpdateBatchRecordCommand(CommandUi& ui, const CScopeFrame* live);
// Time lapse: pressed and "Stop" while a timed capture runs; else enabled
// unless a batch runs, a still is pending, a view is full screen or the last
// time lapse's video file is still open, and then when a frame can be grabbed.
// The telescope program calls it a capture.
void UpdateTimeLapseCommand(CommandUi& ui, const CScopeFrame* live, bool fullScreen, bool telescopeMenus);
// Broadcast: "Stop" while broadcasting, else "Start".
void UpdateBroadcastCommand(CommandUi& ui, const CScopeFrame* live);

// The record folder (made when missing), opened in the desktop's file manager.
void OpenRecordFolder();
// The astronomy image folder: ("Autoastro", "Path") with the sub-folder of the
// automatic-capture mode, made when missing.
QString AstronomyImageFolder();
void OpenAstronomyImageFolder();


// A double click on the live window's capture pane (command 140): the folder the
// running time lapse, batch or recording writes to, opened in the desktop's file
// manager; with none running, a camera's diagnosis, a video-class device's first
// driver dialog or the folder of a video file. A telescope camera's timed capture
// writes to the astronomy image folder, its batch to the record folder.
void OpenCaptureFolder(CScopeFrame* live, const CaptureOffers& offers);
// The folder that opens, or empty when the double click runs a command instead.
QString CaptureFolderOf(const CScopeFrame* live, const CaptureOffers& offers);

// The video watermark's transparency of a stored value: its low byte, at most 99.
int WatermarkTransparency(int stored);

// Selects the folder in the folders pane's tree and shows the pane when hidden.
void SelectFolderInFoldersPane(const QString& path);
