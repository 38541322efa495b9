#pragma once
// The camera pane's member groups. Each is a small camera group with its template
// id and name and the controls it is made of; what a group does with its camera
// comes with that group. The pane gives most of them their layout lists.

#include "camera/AntiFlickerDlgs.h"
#include "camera/CameraBaseDlg.h"
#include "camera/CameraBlackBalanceDlg.h"
#include "camera/CameraCoolDlg.h"
#include "camera/CameraCorrectionDlgs.h"
#include "camera/CameraWhiteBalanceDlgs.h"
#include "camera/ColourMiscDlgs.h"
#include "camera/FeatureDlgs.h"
#include "camera/StreamFeatureDlgs.h"
#include "camera/CameraExposureDlg.h"
#include "camera/CameraFocusDlgs.h"
#include "camera/CameraHistogramDlg.h"
#include "camera/CameraPresetDlg.h"
#include "camera/CameraRoiDlg.h"
#include "camera/CameraSampleFormatDlgs.h"
#include "camera/CameraPreviewDlg.h"
#include "camera/CameraTriggerDlg.h"
#include "camera/VideoExposureDlgs.h"

// Writes a bit rate into a text control: 0 as "0", the plain value behind a his
// bridge (bridge flag 0x10), else kilobits made megabits with one decimal.
void FormatBitRate(CCameraBaseDlg* dialog, int controlId, int value);
