#pragma once
// The three service dialogs that production and testing use: the factory settings
// of the camera libraries, a raw vendor request to a camera-SDK camera, and the
// camera's A/D offset. None has a menu item; the main frame opens them from their
// accelerators while the space bar is held.

#include "libs/camsdk/QuorbelExports.h"
#include "libs/camsdk/WrenloxExports.h"
#include "ui/Dialog.h"

#include <functional>

class CSpinButtonCtrl;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

// The private-flag calls of the two camera SDKs; an entry the SDK lacks stays null
// and is skipped.
struct ServiceFlagCalls
{
    WrenloxGetPrivateFlagFn getPrivateFlag = nullptr;
    WrenloxPutPrivateFlagFn putPrivateFlag = nullptr;
    QuorbelPriFlagFn networkPriFlag = nullptr;
};

// The camera of the live window when it is a camera-SDK camera, else null. Asked at
// every send, since the live window may close while a dialog is open.
using ServiceCameraFn = std::function<camsdk::ICameraDevice*()>;

// Factory mode, the video-class frame rate in percent and the camera SDK's two
// processing flags. Not translated.
class CSecretDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kDisableId = 1197;
    static constexpr int kEnableId = 1207;
    static constexpr int kFrameRateEditId = 1041;
    static constexpr int kFrameRateSpinId = 1155;
    static constexpr int kIppId = 1059;
    static constexpr int kSimdId = 1066;

    // `factoryModeOff` is the switch as the run has it now: every run starts with
    // factory mode off, and only this dialog changes it.
    CSecretDlg(const ServiceFlagCalls& calls, bool factoryModeOff, QWidget* parent = nullptr);

    // After OK: the factory-mode-off flag differs from its value before the dialog.
    bool FlagChanged() const { return m_flagChanged; }
    // The factory-mode-off switch as the dialog leaves it (unchanged unless OK).
    bool FactoryModeOff() const { return m_factoryModeOff; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    ServiceFlagCalls m_calls;
    bool m_factoryModeOff;
    bool m_flagChanged = false;
    QRadioButton* m_disable;
    QRadioButton* m_enable;
    QLineEdit* m_frameRate;
    CSpinButtonCtrl* m_spin;
    QCheckBox* m_ipp;
    QCheckBox* m_simd;
};

// One vendor request at a time; the dialog stays open after each send. Not
// translated.
class CVenReqDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kRequestId = 1039;
    static constexpr int kDirectionId = 1143;
    static constexpr int kIndexId = 1050;
    static constexpr int kValueId = 1041;
    static constexpr int kLengthId = 1057;
    static constexpr int kBufferId = 1044;
    static constexpr int kResultId = 1141;
    static constexpr int kObscureId = 1059;

    explicit CVenReqDlg(ServiceCameraFn camera, QWidget* parent = nullptr);

    // The result text of a request's code.
    static QString ResultText(HRESULT code);

protected:
    void OnOK() override; // Send

private:
    void Send();

    ServiceCameraFn m_camera;
    QLineEdit* m_request;
    QComboBox* m_direction;
    QLineEdit* m_index;
    QLineEdit* m_value;
    QLineEdit* m_length;
    QLineEdit* m_buffer;
    QLabel* m_result;
    QCheckBox* m_obscure;
};

// The camera's A/D offset; Apply and OK set it the same way, OK closes only after
// the camera took it. The last offset set is kept in ("Settings", "AdOffset").
class CAdOffsetDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kOffsetEditId = 1039;
    static constexpr int kSpinId = 1149;
    static constexpr int kApplyId = 1092;

    explicit CAdOffsetDlg(ServiceCameraFn camera, QWidget* parent = nullptr);

    // Sets the typed offset; false, with the reason shown, when it was not set.
    bool Apply();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    ServiceCameraFn m_camera;
    QLineEdit* m_edit;
    CSpinButtonCtrl* m_spin;
};

// Modal runs, as the main frame's service commands call them. RunSecretDialog
// updates `factoryModeOff` after OK and is true when OK changed it.
bool RunSecretDialog(const ServiceFlagCalls& calls, bool& factoryModeOff, QWidget* parent);
void RunVendorRequestDialog(ServiceCameraFn camera, QWidget* parent);
void RunAdOffsetDialog(ServiceCameraFn camera, QWidget* parent);
