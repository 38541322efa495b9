#pragma once
// The adjustment dialogs as the Image commands open them: InstallImageDialogs
// registers those commands with their dialogs in the table (start-up), so that
// their menu items show.

#include "imaging/PackedDib.h"
#include "imageui/commands/ImageCommands.h"

class CScopeView;
class QWidget;

void InstallImageDialogs(ImageCommandTable& table);

// Color Quantize: the target depth from CClrQuantDlg; a high-depth image becomes
// 24 bits first. Pushes "ids_pdcolorquantize" with the depth and answers 1 when the
// image changed, else 0.
int RunColorBitsDialog(PackedDib** slot, CScopeView* view);
// The histogram dialog on the image; nothing is changed.
void RunHistogramDialog(PackedDib* image);
// Options > Auto Correction: the clip fractions of Auto Level and Auto Contrast.
void RunAutoClippingDialog(QWidget* parent);
