#pragma once
// The base of every dialog whose controls follow its size. A derived dialog
// builds its controls at the dialog's opening size and, in OnInitDialog, anchors
// each control that should follow the size (AnchorDlgItem, AnchorControl);
// controls it does not anchor stay where they are. A dialog that arranges its
// controls with a Qt layout instead gets the same frame behaviour.
//
// Shown as a window, the dialog is resizable, has a size grip in its lower right
// corner (hidden while maximised) and cannot be made smaller than its opening
// size. Embedded as a child widget it has neither grip nor minimum.

#include "ui/Dialog.h"
#include "ui/ResizableLayout.h"

#include <QSize>
#include <QString>

class QSizeGrip;

class CResizableDialog : public CDialog, public CResizableLayout
{
    Q_OBJECT
public:
    explicit CResizableDialog(QWidget* parent = nullptr);

    // The size grip and whether it is shown (only while the dialog is a window
    // and not maximised).
    QSizeGrip* SizeGrip() const { return m_grip; }
    bool IsGripVisible() const { return m_gripShown; }
    // The minimum size set at the first showing (empty for a child dialog).
    QSize MinTrackSize() const { return m_minTrackSize; }

    // Keeps the dialog's size and place between runs as ("<section>",
    // "WindowPlacement"). Off unless a dialog asks for it: the program's dialogs
    // open at their opening size every time.
    void EnableSaveRestore(const QString& section) { m_placementSection = section; }

protected:
    QWidget* GetLayoutWindow() const override { return const_cast<CResizableDialog*>(this); }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnFirstShow();
    void PlaceSizeGrip();
    void UpdateGripForState();

    QSizeGrip* m_grip = nullptr;
    bool m_gripShown = false;
    bool m_shown = false;
    QSize m_minTrackSize;
    QString m_placementSection;
};
