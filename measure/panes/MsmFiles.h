#pragma once
// Layer > Import... and Layer > Export...: a set's measurements in a ".msm" file of
// one measurement block.

#include <QString>

#include <functional>

class QWidget;
struct LayerSet;

// What stands in for the file dialogs (tests answer them): the path chosen for
// saving (`save`) or opening, empty for Cancel. Empty: the dialogs ask.
using MsmFileChooser = std::function<QString(bool save)>;

// Asks for a ".msm" file to write and writes the set's block through a save file;
// any failure shows the error box of the last error and leaves an existing file
// as it was. False on cancel or failure.
bool LayerSetSaveMsmAs(LayerSet* set, QWidget* parent, const MsmFileChooser& chooser = {});
// Asks for a ".msm" file and reads its block into the set (the reader shows its
// own errors), keeping the set's resolution: the image's calibration survives
// measurements made on another image.
bool LayerSetOpenMsm(LayerSet* set, QWidget* parent, const MsmFileChooser& chooser = {});
