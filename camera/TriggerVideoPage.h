#pragma once
// The trigger group's video page: what the camera does while it runs free. The
// automatic exposure box and its target, the exposure time and the gain, each with
// a slider and a button that opens an entry dialog. The page reaches the camera
// through the group's TriggerGroupCamera and tells the group by signals what the
// pane and the live window should show.

#include "camera/ExposureScale.h"

#include <QList>
#include <QObject>

#include <cstdint>

class CExposureButton;
class QCheckBox;
class QLabel;
class QSlider;
class QWidget;
class TriggerGroupCamera;
struct TriggerPageGrid;

class TriggerVideoPage : public QObject
{
    Q_OBJECT
public:
    explicit TriggerVideoPage(TriggerGroupCamera& camera);

    // Makes the page's controls on `host` from row `top` down; returns the row below.
    int CreateControls(QWidget* host, const TriggerPageGrid& grid, int top);
    // One-time set-up after the controls were made and translated.
    void InitControls();
    // The page is seen in video mode only.
    void Show(bool on);

    // The camera went away: nothing is shown any more.
    void ClearCamera() { m_shownExposure = m_videoExposure = 0; }
    // The camera's ranges were read again: the sliders follow.
    void ReadRanges();
    // Reads the video-mode exposure time (the stored one in trigger mode).
    void ReadVideoExposure();
    // Reads the automatic exposure, its target and the video time from the camera.
    void ReadCameraValues();
    // The time the camera keeps for video mode, read again.
    void ReadStoredExposure();
    // In video mode: the camera's time, read again and shown.
    void ShowCameraExposure();
    // Enables the sliders and buttons for the mode and automatic exposure.
    void UpdateExposureControls();
    // The exposure values changed on the camera (its own thread said so).
    void RefreshFromCamera();
    // The pane's route: a preset or the exposure group set these values.
    void ApplyExposure(unsigned exposure, int gain, int automatic);
    // Stitching and focus stacking keep automatic exposure off while they run.
    void OnCaptureStateChanged(std::uint32_t bits, std::uint32_t busy);

    void ShowGain(std::uint16_t gain);
    void ShowGainText(std::uint16_t gain);
    void ShowVideoExposure(std::uint32_t exposure);
    std::uint32_t VideoExposure() const { return m_videoExposure; }
    // The automatic exposure box's click, as the user's click reaches it.
    void OnAutoExposure();

signals:
    // The automatic exposure changed: the pane shows it.
    void autoExposureChanged();
    // The camera's video time is now `time` microseconds: the live window counts it.
    void exposureTimeChanged(std::uint32_t time);

private:
    void SetVideoExposure(std::uint32_t exposure);
    void OnSliderMoved(QSlider* slider, int position);
    void OnExposureButton();
    void OnGainButton();

    TriggerGroupCamera& m_camera;
    QWidget* m_host = nullptr;
    QList<QWidget*> m_controls;
    QCheckBox* m_autoBox = nullptr;
    QLabel* m_targetText = nullptr;
    QSlider* m_targetSlider = nullptr;
    QSlider* m_exposureSlider = nullptr;
    QSlider* m_gainSlider = nullptr;
    CExposureButton* m_exposureButton = nullptr;
    CExposureButton* m_gainButton = nullptr;
    AutoExposureSuspension m_suspension;
    std::uint32_t m_sliderMax = 0; // the exposure slider's top: the camera's longest time, capped
    std::uint32_t m_shownExposure = 0;
    std::uint32_t m_videoExposure = 0;
};
