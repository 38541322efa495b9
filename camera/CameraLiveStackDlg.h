#pragma once
// The live-stacking group of the astronomy edition: while enabled, every frame the
// capture library receives is handed to a live stack of the image-processing
// library, whose stacked images the library shows as the live video. The group
// shows the frames that went in and came out and the stack's last status.

#include "camera/CameraBaseDlg.h"
#include "libs/velcor/velcor.h"
#include "platform/PostedMessage.h"

#include <QTimer>

#include <atomic>
#include <mutex>

class CFocusEdit;
class CSpinButtonCtrl;
class QCheckBox;
class QLabel;
class QRadioButton;

class CCameraLiveStackDlg : public MessageReceiver<CCameraBaseDlg>
{
    Q_OBJECT
public:
    // Control ids.
    enum : int
    {
        kEnable = 1059,
        kNumber = 1039,
        kNumberSpin = 1149,
        kAdditive = 1197,
        kAverage = 1207,
        kPlanet = 1206,
        kDeepSky = 1029,
        kAlign = 1066,
        kInput = 1138,
        kStatus = 1141,
        kOutput = 1336,
        kModeGroup = 1182,
        kTypeGroup = 1145,
        kNumberLabel = 1177,
    };
    // The capture busy bit of live stacking.
    static constexpr std::uint32_t kBusyBit = 0x200;
    static constexpr int kMinimumNumber = 1;
    static constexpr int kMaximumNumber = 99;

    explicit CCameraLiveStackDlg(const CameraState& state);
    ~CCameraLiveStackDlg() override;

    int TemplateId() const override { return 1550; }
    QString TemplateName() const override { return QStringLiteral("IDD_CAMERALIVESTACK"); }
    void CreateControls() override;
    void InitCameraDialog(const QString& templateName) override;
    void OnCameraDetach() override;
    void SetupFromCamera() override;
    LRESULT OnMessage(Message& m) override;

    bool IsStacking() const { return m_stack != nullptr; }
    int InputCount() const { return m_inputCount.load(); }
    int OutputCount() const { return m_outputCount.load(); }
    // The translation key of the status shown; null while none is.
    const char* StatusKey() const { return m_statusKey.load(); }
    // Timer 1: the two counts into their statics.
    void OnTimer1();

    // The "Enable" box was clicked.
    void OnEnable();

private:
    // On the capture library's frame thread.
    static void OnFrame(void* context, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                        std::int32_t bitsPerPixel);
    // On the stack's thread.
    static void OnStacked(void* context, const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                          std::int32_t status, std::int32_t bitsPerPixel);
    void Start();
    void Stop();
    void ApplyNumber();
    void OnModeOrType();
    void OnAlign();
    void UpdateEnableStates();
    void* Handle() const;
    void* Camera() const;

    QCheckBox* m_enable = nullptr;
    CFocusEdit* m_number = nullptr;
    CSpinButtonCtrl* m_spin = nullptr;
    QRadioButton* m_additive = nullptr;
    QRadioButton* m_average = nullptr;
    QRadioButton* m_planet = nullptr;
    QRadioButton* m_deepSky = nullptr;
    QCheckBox* m_align = nullptr;
    QLabel* m_input = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_output = nullptr;
    QTimer m_timer1;
    bool m_settingUp = false;

    // The stack, and the source whose frames feed it. The frame tap reads the stack
    // under the lock, so that stopping never frees it under a running call.
    void* m_stack = nullptr;
    HVELCOR m_tapHandle = nullptr;
    std::mutex m_stackLock;
    VelcorOutputRoute m_route{};
    // Shared with the two libraries' threads.
    std::atomic<int> m_inputCount{0};
    std::atomic<int> m_outputCount{0};
    std::atomic<const char*> m_statusKey{nullptr};
};
