#pragma once
// Layer > Import... and Layer > Export...: a set's measurements in a ".msm" file of
// one measurement block.

#include <QString>

#include <functional>

class QWidget;
struct LayerSet;

// Asks for a ".msm" file to write and writes the set's block through a save file;
// any failure shows the error box of the last error and leaves an existing file
// as it was. False on cancel or failure.
bool LayerSetSaveMsmAs(LayerSet* set, QWidget* parent);
// Asks for a ".msm" file and reads its block into the set (the reader shows its
// own errors), keeping the set's resolution: the image's calibration survives
// measurements made on another image.
bool LayerSetOpenMsm(LayerSet* set, QWidget* parent);

// Tests answer the file dialogs: the path chosen for saving (`save`) or opening,
// empty for Cancel. An empty function restores the dialogs.
using MsmFileChooser = std::function<QString(bool save)>;
void SetMsmFileChooser(MsmFileChooser chooser);
