#pragma once
// The trigger group's trigger page: what the camera does while it is triggered.
// The trigger source, the exposure time in seconds, milliseconds and microseconds,
// the gain, the Single, Loop and Multiple runs with the burst count, and Options.
// The page keeps the edits' state and the runs' captions; it starts runs through
// the run controller handed to it and tells the group by signals what it cannot
// decide itself (a new source, Options).

#include "capture/TriggerState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;
class TriggerGroupCamera;
class TriggerRunController;
struct TriggerPageGrid;

class TriggerModePage : public QObject
{
    Q_OBJECT
public:
    TriggerModePage(TriggerGroupCamera& camera, TriggerRunController& run);

    // Makes the page's controls on `host` from row `top` down; returns the row below.
    int CreateControls(QWidget* host, const TriggerPageGrid& grid, int top);
    // One-time set-up after the controls were made and translated.
    void InitControls();
    // The page is seen in trigger mode only.
    void Show(bool on);
    // The camera's ranges were read again: the spin buttons follow.
    void ReadRanges();

    // Fills the trigger sources for the camera's lines, as the profile last chose.
    void FillSources();
    int SourceIndex() const;
    // The source is the software trigger.
    bool SoftwareSource() const;
    // Enables the source, the edits and the run buttons for the mode and run; true
    // when the live resolution may change.
    bool UpdateControls();
    void UpdateButtons();
    // The edits and the source are off (video mode); the gain follows the camera.
    void DisableEdits();
    void EnableGain(bool on);
    // External mode: the runs show their captions; a single-frame camera bursts one.
    void ShowExternalMode();
    // Single and Loop show their captions again; RestoreCaptions Multiple's as well.
    void ShowRunCaptions();
    void RestoreCaptions();
    void SetMultipleCaption();
    // The advanced page changed TriggerMix: the software buttons and the Multiple
    // caption follow.
    void OnTriggerMixChanged();

    // 0 when the edits hold no valid time (a message was shown unless silent).
    std::uint32_t ReadTriggerExposure(bool silent);
    void ShowTriggerExposure(std::uint32_t exposure);
    // The camera's trigger-mode time, read and shown.
    void ReadCameraExposure();
    // The time the camera keeps for trigger mode, read again.
    void ReadStoredExposure();
    // Gives the camera the edits' time when it is valid.
    void StoreEditedExposure();
    void StoreTriggerExposure(std::uint32_t exposure);
    std::uint32_t TriggerExposure() const { return m_triggerExposure; }
    // -1 when the gain edit holds no valid gain (a message was shown).
    int ReadTriggerGain();
    void ApplyEditedGain();
    // The gain edit shows the camera's gain, not yet edited.
    void ShowCameraGain(std::uint16_t gain);
    // The same with the gain read from the camera; the edit keeps its text when it cannot be read.
    void ReadCameraGain();

    bool ApplyBurstCount(bool showMessages);
    // The sequence page applied a sequence of `steps` steps.
    void SetBurstCountFromSequence(unsigned steps);

    // What the run controller asks of the edits.
    bool ReadRunEdits(std::uint32_t& exposure, int& gain);
    void ApplyRunEdits(TriggerRun run, std::uint32_t exposure, int gain);
    bool PrepareBurst(std::uint32_t exposure, int gain, unsigned& count);

signals:
    // The user chose another trigger source.
    void sourceChosen();
    void optionsClicked();

private:
    void OnRunStarted(TriggerRun run);
    void OnRunEnded(TriggerRun run);
    void OnTimeEdited();
    void OnGainEdited();
    void OnBurstEdited();
    // Reads the burst edit; 0 when it holds no valid count (a message was shown if asked).
    unsigned ReadBurstCount(bool showMessages);
    void EnableTimeEdits(bool on);

    TriggerGroupCamera& m_camera;
    TriggerRunController& m_run;
    QWidget* m_host = nullptr;
    QList<QWidget*> m_controls;
    QComboBox* m_source = nullptr;
    QLineEdit* m_time[3] = {}; // seconds, milliseconds, microseconds
    QWidget* m_timeSpins[3] = {};
    QLineEdit* m_gain = nullptr;
    QWidget* m_gainSpin = nullptr;
    QPushButton* m_single = nullptr;
    QPushButton* m_loop = nullptr;
    QPushButton* m_multiple = nullptr;
    QLineEdit* m_burst = nullptr;
    QWidget* m_burstSpin = nullptr;
    QPushButton* m_options = nullptr;
    QString m_captions[3]; // Multiple, Loop, Single
    bool m_updating = false; // filling the source combo or the burst edit: not the user
    bool m_gainEdited = false;
    std::uint32_t m_triggerExposure = 0;
};
