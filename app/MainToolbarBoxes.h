#pragma once
// The main toolbar's boxes (zoom, unit, magnification, target, image type) and its
// drop-down buttons, made in the places of their buttons whenever the toolbar is
// built from its table, and the two images of the live window's pause button. The
// main frame owns it and hands it the toolbar once the bar is made; the boxes act
// on their own signals and follow the active view's zoom.

#include "platform/WinTypes.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

class CMainFrame;
class CScopeFrame;
class QComboBox;
class QToolBar;
class QToolButton;
class QWidget;

class MainToolbarBoxes : public QObject
{
    Q_OBJECT
public:
    // The zoom box reads and writes ratios with `decimalSeparator`.
    MainToolbarBoxes(CMainFrame& frame, QChar decimalSeparator);
    ~MainToolbarBoxes() override;
    MainToolbarBoxes(const MainToolbarBoxes&) = delete;
    MainToolbarBoxes& operator=(const MainToolbarBoxes&) = delete;

    // The main toolbar, loaded from toolbar resource `resourceId`, whose buttons the
    // boxes replace; a zoom box already on it is taken as the zoom box.
    void SetToolBar(QToolBar* bar, UINT resourceId);
    UINT ToolBarResource() const { return m_resource; }

    // Builds the boxes and drop-down buttons (toolbar resource 128 in the ordinary
    // edition, 129 in the astronomy edition; others are left alone).
    void Reset(UINT toolbarId);
    // The drop-down buttons' commands of both editions.
    static std::vector<UINT> DropDownCommands();

    // A box of the main toolbar by its command; null when the toolbar has none.
    QComboBox* Box(UINT commandId) const;
    // A drop-down button of the main toolbar by its command; null when none.
    QToolButton* DropDownButton(UINT commandId) const;
    // The zoom box (ID_TOOLBAR_ZOOM) and the text it shows; null until it exists.
    QWidget* ZoomBox() const { return m_zoomBox; }
    QString ZoomText() const { return m_zoomText; }

    // Both boxes show the calibration of the active still picture (the pixel and
    // no magnification while it has none, else the current unit and the
    // magnification of its pixel size); with a live or no such window, the
    // current unit and magnification.
    void FillUnitCombo(bool refill);
    void FillMagnificationCombo(bool refill);
    // The boxes follow the active picture (a command-state update): only what
    // changed is set, and not while the user has a box's list open.
    void ShowActiveCalibration();
    // Makes the unit of the current magnification current, as chosen in the unit box.
    void SyncUnitToMagnification();
    // Zooms the active window to the zoom box's text (the edit's or the chosen item's).
    void ApplyZoomBox(bool useEditText);
    // Shows numerator/denominator as a percentage in the zoom box.
    void ShowZoom(unsigned numerator, unsigned denominator);
    void RefreshTargetCombo();
    // The target box's choice becomes the program's target, kept for the next run.
    void ChooseTarget();

    // Toolbar images of the live window's pause button: the pause image and the
    // image of the resume button taken off the bar; -1 when the toolbar has no such
    // button. An image index counts the buttons of the toolbar resource.
    int PauseImage() const { return m_pauseImage; }
    int ResumeImage() const { return m_resumeImage; }
    // The pause button (ID_VIDEO_PAUSE) shows the resume image while paused; only
    // when the toolbar has both images.
    void UpdatePauseImage(bool paused);
    QIcon ToolBarImage(int index) const;
    // Finds both images in the toolbar resource and takes the resume button off the
    // bar: the pause button shows its image instead.
    void TakePauseImages();

private:
    struct ShownCalibration
    {
        int unit;          // index into the unit box
        int magnification; // index into the table, -1 for none
    };
    ShownCalibration ActiveCalibration() const;
    // The magnification box's item of a table index: the "ids_na" item when the
    // index names no magnification.
    static int MagnificationItem(int index);

    static void SetViewZoomPercent(CScopeFrame* frame, double percent);
    // Focus goes back to the window being worked on once a box has done its job.
    void FocusActiveChild() const;

    CMainFrame& m_frame;
    const QChar m_decimalSeparator;
    QPointer<QToolBar> m_bar;
    UINT m_resource = 0;
    QWidget* m_zoomBox = nullptr;
    QString m_zoomText;
    int m_resumeImage = -1;
    int m_pauseImage = -1;
    QIcon m_pauseIcon;
    QIcon m_resumeIcon;
};
