#pragma once
// The guiding dialog over the live view: sends guide pulses through the camera's
// guide port (four directions and stop) with a pulse length in milliseconds. The
// view opens it with its guiding command and closes it with its other dialogs.

#include "libs/camsdk/CameraDevice.h"
#include "ui/Dialog.h"
#include "view/ViewDialogs.h"

#include <QPointer>
#include <QTimer>

#include <array>

class CScopeView;
class QLineEdit;
class QPushButton;
class CSpinButtonCtrl;

class CSt4Dlg : public CDialog, public ICalibrationDialog
{
    Q_OBJECT
public:
    static constexpr int kMinimumDuration = 100;
    static constexpr int kMaximumDuration = 60000;
    static constexpr int kDefaultDuration = 2000;
    // Control ids: the four directions, stop, the duration and its arrows.
    static constexpr std::array<int, 4> kDirectionIds = {1346, 1350, 1213, 1225};
    static constexpr int kStopId = 1222;
    static constexpr int kDurationEditId = 1039;
    static constexpr int kDurationSpinId = 1149;

    // `st4` is the live camera's guide port, which the dialog keeps a reference to
    // (null: nothing is sent); the dialog deletes itself once closed.
    CSt4Dlg(camsdk::ICameraSt4* st4, CScopeView* view, int duration, QWidget* parent);
    ~CSt4Dlg() override;

    // The stored pulse length, within the range the dialog accepts.
    static int StoredDuration();

    bool IsPinned() const override { return m_pinned; }
    void SetPinned(bool pinned) { m_pinned = pinned; }
    void SetLine(const QPointF&, const QPointF&) override {}
    void Close() override;
    bool IsShowingMessage() const override { return m_showingMessage; }

    // Timer 1: the direction buttons come back once the last pulse has ended.
    void OnTimer1();
    int Duration() const { return m_duration; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    void OnDirection(int direction);
    void OnStop();
    void EnableDirections(bool enable);
    bool PortIdle() const;

    camsdk::CameraRef<camsdk::ICameraSt4> m_st4;
    QPointer<CScopeView> m_view;
    int m_duration;
    bool m_pinned = false;
    bool m_showingMessage = false;
    std::array<QPushButton*, 4> m_directions{};
    QPushButton* m_stop = nullptr;
    QLineEdit* m_edit = nullptr;
    CSpinButtonCtrl* m_spin = nullptr;
    QTimer m_timer1;
};
