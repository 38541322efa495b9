#pragma once
// The Edit commands of an image or live window (Cut, Copy, Paste, Delete) with
// what they allow now, the image's resolution and DPI dialogs, the processing
// commands' enabling and the 100 % zoom commands. The view owns one and the
// commands register on it.

#include "imaging/PackedDib.h"
#include "view/ViewCollaborator.h"

#include <QRect>

class ViewEditCommands : private ViewCollaborator
{
public:
    explicit ViewEditCommands(CScopeView& view);

    // Cut and Delete act on the selected objects of the current layer; Delete of a
    // SER view removes the current frame. Copy takes the objects, else the image
    // (or a live frame) cut to the selection. Paste puts objects on the current
    // layer, or on a new one with object selection ready.
    void OnEditCut();
    void OnEditCopy();
    void OnEditPaste();
    void OnEditDelete();
    bool CanCutOrDelete() const;
    bool CanCopy() const;
    bool CanPaste() const;
    // Image > Resolution and Image > DPI, each with its modal dialog.
    void OnImageResolution();
    void OnImageDpi();

private:
    void Register();
    // Delete of a SER movie's view: the frame shown, after a question.
    void DeleteMovieFrame();
    // Copy of a still image: the current layer's selected objects, else the image.
    bool CanCopyFromDocument() const;
    // The selected objects of the current layer go, to the clipboard when `cut`.
    void DeleteSelectedObjects(bool cut);
    // Copies the image (or a live frame) cut to the selection.
    void CopyImageToClipboard();
};

// Puts the part of the image under a rectangle (image pixels, top row 0) on the
// clipboard in the DIB form and as a picture; false when it holds no pixel.
bool CopyDibRectToClipboard(const PackedDib* dib, const QRect& rect);
