#pragma once
// The colour composite windows of a run and what goes with them: the dialog that
// composes open images and the one that composes the live camera (at most one of
// the two is open at a time), what they ask of the camera side, the dye picker of
// the Dyeing command, the numbering of new dyes and the preset manager's file
// dialog. The application owns the one of the run and hands it to the commands
// that open the dialogs; tests make their own.

#include "compose/composite/ColorCompositeDlg.h"
#include "compose/composite/DyeingCommand.h"

#include <QString>

#include <functional>

class ColorComposites
{
public:
    ColorComposites();
    ColorComposites(const ColorComposites&) = delete;
    ColorComposites& operator=(const ColorComposites&) = delete;

    CDialogColorComposite& Files() { return m_files; }
    CDialogColorComposite& Live() { return m_live; }
    const CDialogColorComposite& Files() const { return m_files; }
    const CDialogColorComposite& Live() const { return m_live; }
    // Either composite window is open.
    bool AnyOpen() const { return m_files.Window() || m_live.Window(); }

    // Filled by start-up; the live composite asks them.
    CompositeCameraServices camera;
    // The colour the Dyeing command asks for; empty: the dye colour dialog. Tests
    // answer in its place.
    DyeColorPicker dyePicker;
    // The number the dye list's next new dye is offered with ("New Dye 1", ...).
    int nextNewDye = 1;
    // Stands in for the preset manager's save (true) and open dialogs: the path, or
    // empty. Empty: the file dialogs. Tests answer in their place.
    std::function<QString(bool save)> presetFileDialog;

private:
    CDialogColorComposite m_files;
    CDialogColorComposite m_live;
};
