#pragma once
// The capture group of every device type but the trigger types: the camera's
// preview resolutions, the resolutions of snapshots (still resolutions), the
// capture format of snapshots and the Snap and Record buttons. A resolution chosen
// here is posted to the main frame (WM_USER+129), which hands it to the live frame.

#include "camera/CameraBaseDlg.h"

#include <QIcon>

#include <cstdint>

class QComboBox;
class QPushButton;

class CCameraPreviewDlg : public CCameraBaseDlg
{
    Q_OBJECT
public:
    // Still flags.
    enum : int
    {
        StillOwn = 0x1,      // the camera has still resolutions of its own
        StillPreviews = 0x2, // the still list shows the preview resolutions
        StillFixed = 0x4,    // a network camera's fixed capture size
    };

    explicit CCameraPreviewDlg(const CameraState& state);

    int TemplateId() const override { return 449; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERATRIGGER"); }
    void CreateControls() override;
    void SetupFromCamera() override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    void ReloadValues(int resetMode) override;

    void FillStillList();
    void FillCaptureFormats();
    // Whether a snapshot takes the still path.
    bool NeedsStillCapture() const;
    // 0 RGB24, 1 RAW, 2 RGB48.
    int CaptureFormat() const { return m_captureFormat; }
    // A Record click (or a bridge's request) was sent; cleared when the recording
    // state changes.
    bool RecordRequested() const { return m_recordRequested; }
    void SetRecordRequested(bool on) { m_recordRequested = on; }

    int StillFlags() const { return m_stillFlags; }
    int StillIndex() const { return m_stillIndex; }
    bool HasRepeatedSize() const { return m_repeatedSize; }

    // The user's choices in the three combos and the two buttons.
    void OnPreviewChanged();
    void OnStillChanged();
    void OnFormatChanged();
    void OnSnap();
    void OnRecord();

private:
    QComboBox* Combo(int id) const;
    QPushButton* Button(int id) const;
    int Kind() const;
    void* Handle() const;
    void* Camera() const;
    // The main window the group's messages go to; null outside one.
    QWidget* MainWindow() const;
    void PostResolution(int value, int still);
    void ShowRecordImages(bool recording);
    void SetButtonImages(QPushButton* button, const QString& normal, const QString& hot);

    bool m_settingUp = false;
    bool m_repeatedSize = false;
    bool m_recordRequested = false;
    bool m_stillIndexRemembered = false;
    int m_stillFlags = 0;
    int m_stillIndex = -1;
    int m_captureFormat = 0;
};
