#pragma once
// The trigger group's capture page: the live and snap resolutions, the format
// frames are captured in, and the Snap and Record buttons. It keeps the capture
// format (stored in the profile) and tells the group by signals what the user
// chose; the group decides what the main window is asked to do.

#include <QIcon>
#include <QObject>

#include <cstdint>

class QComboBox;
class QPushButton;
class QWidget;
class TriggerGroupCamera;
struct TriggerPageGrid;

class TriggerCapturePage : public QObject
{
    Q_OBJECT
public:
    // `withStill`: the group offers the snap resolution as well.
    TriggerCapturePage(TriggerGroupCamera& camera, bool withStill);

    // Makes the resolution and format rows on `host` from row `top` down; returns the row below.
    int CreateChoices(QWidget* host, const TriggerPageGrid& grid, int top);
    // Makes the Snap and Record buttons at row `top`; returns the row below.
    int CreateButtons(QWidget* host, const TriggerPageGrid& grid, int top);
    // One-time set-up after the controls were made and translated.
    void InitControls();

    // 0 RGB24, 1 RAW, 2 RGB48.
    int CaptureFormat() const { return m_captureFormat; }
    bool CanEnableIspCapture() const;
    // A camera came: the buttons get their pictures.
    void ShowCameraIcons();
    void ShowRecordIcons(bool recording);
    // The camera went away: the choices are emptied and off.
    void ClearCamera();
    void FillResolutionCombos();
    void FillCaptureFormats();
    // The factory values: the camera's resolutions and RGB24.
    void ResetToFactory();
    void UpdateRecordButton();
    // Enables the choices, Snap and Record for the pane's busy word after `bits` changed.
    void OnCaptureStateChanged(std::uint32_t bits, std::uint32_t busy);

signals:
    // The user chose resolution `index`: of live frames (still 0) or of snaps (still 1).
    void resolutionChosen(int index, int still);
    void snapClicked();
    void recordClicked();

private:
    void OnPreviewChanged();
    void OnStillChanged();
    void OnFormatChanged();

    TriggerGroupCamera& m_camera;
    QComboBox* m_preview = nullptr;
    QComboBox* m_still = nullptr; // none in the group without snap resolutions
    QComboBox* m_format = nullptr;
    QPushButton* m_snap = nullptr;
    QPushButton* m_record = nullptr;
    QIcon m_snapIcon;
    bool m_withStill;
    bool m_updating = false; // filling the combos: their signals are not the user's
    int m_captureFormat = 0;
};
