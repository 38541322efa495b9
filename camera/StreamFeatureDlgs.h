#pragma once
// Sampling, USB speed, precise frame rate and bandwidth, bit rate, light source
// and codec: the groups that shape the stream a camera delivers. Every change
// goes to the camera at once; nothing is stored.

#include "camera/BalanceGroupDlg.h"

#include <QPointer>

#include <cstdint>
#include <vector>

// Bin or skip at reduced resolutions.
class CCameraSampleDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 446; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERASAMPLE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int /*resetMode*/) override { SetupFromCamera(); }
    // The frame-rate group that reloads its range after a change (the pane's
    // precise group when none is set).
    void SetFrameRateGroup(QWidget* group) { m_frameRateGroup = group; }

private:
    void Send(int mode);
    QPointer<QWidget> m_frameRateGroup;
};

// The USB speed of cameras without the precise frame-rate control.
class CCameraSpeedDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 126; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERASPEED"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;

protected:
    void OnSliderMoved(int id, int position) override;

private:
    bool Serves() const;
};

// Frame rate in tenths and bandwidth in percent (options 44-46, 50).
class CCameraPreciseDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1645; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERASPEED"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnCaptureStateChanged(int on, std::uint32_t bits) override;
    // WM_USER+106: the range may have changed.
    LRESULT OnMessage(Message& m) override;

protected:
    void OnSliderMoved(int id, int position) override;

private:
    bool Serves() const;
};

// Bit rate of a network camera (parameter 15) or a his bridge (value 50).
class CCameraBpsDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1269; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERASPEED"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    bool Dragging() const { return m_dragging; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    bool NetServed() const;
    bool BridgeServed() const;
    void Show(int value);
    void OnDefaults();
    bool m_dragging = false;
};

// Light-source level: option 67, network parameter 40, sam value 39 or his value 51.
class CCameraLightSourceDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1717; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERALIGHTSOURCE"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    void ReloadValues(int resetMode) override;
    void OnTimer(int id) override;
    // A network camera's notice of parameter 40.
    void OnNetLevelChanged(int id, int value);
    int Level() const { return m_level; }
    // Whether the poll may read the bridge; tests replace it (null: the pane's
    // task group must be expanded, or the group shown when it has no pane).
    void SetExpandedTest(bool (*expanded)(const CCameraLightSourceDlg*)) { m_expandedTest = expanded; }

protected:
    void OnSliderMoved(int id, int position) override;
    void OnSliderReleased(int id) override;

private:
    int BridgeValue() const; // 39 (sam), 51 (his) or 0
    void Show(int level);
    int m_level = -1;
    bool m_dragging = false;
    bool (*m_expandedTest)(const CCameraLightSourceDlg*) = nullptr;
};

// The video codec: a network camera's named codecs or a video-class camera's FourCCs.
class CCameraCodecDlg : public CBalanceGroupDlg
{
public:
    using CBalanceGroupDlg::CBalanceGroupDlg;
    int TemplateId() const override { return 1591; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERACODEC"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void SetupFromCamera() override;
    // This group's codec setter and live-frame test (replaceable in tests; null
    // restores the live source's own).
    void SetCodecSetter(void (*setter)(int codec), bool (*liveFrame)() = nullptr);

private:
    bool NetServed() const;
    bool VideoServed() const;
    std::vector<std::uint32_t> FourCcs() const;
    void ApplyVideo(int index);
    void SelectDelivered();
    void OnChosen(int index);
    void OnDefaults();
    void ApplyCodec(int codec) const;
    bool HasLiveFrame() const;
    void (*m_codecSetter)(int codec) = nullptr; // null: the live source's
    bool (*m_liveFrame)() = nullptr;            // null: whether a live window is open
};
