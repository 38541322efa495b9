#pragma once
// Image stacking of a video file: plays the file through the network-camera SDK's
// file player one frame at a time, aligns every frame to the first and adds it to
// the channel sums, showing how far the file has been read. Ends with IDOK when at
// least two frames were added; the caller then takes the average.

#include "capture/VideoStack.h"
#include "libs/camsdk/SdkEntryPoints.h"
#include "platform/PostedMessage.h"
#include "ui/Dialog.h"

#include <QString>

class QProgressBar;

class CStackingDlg : public MessageReceiver<CDialog>
{
    Q_OBJECT
public:
    static constexpr int kProgressBarId = 1169;
    // What the player's length is taken as when it cannot say.
    static constexpr int kFallbackTotal = 100;

    // `player` holds the SDK's file-player entries, which must outlive the dialog.
    CStackingDlg(const QuorbelEntryPoints& player, const QString& path, QWidget* parent = nullptr);
    ~CStackingDlg() override;

    LRESULT OnMessage(Message& m) override;

    const VideoStack& Stack() const { return m_stack; }
    int Total() const { return m_total; }
    QProgressBar* ProgressBar() const { return m_bar; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    // On the player's thread: the next frame, or null pointers at the end.
    static void OnFrame(const void* bits, const BITMAPINFOHEADER* header, void* context);
    void Start();
    void OnFrameAdded();
    void OnEnd();
    void StopPlayer();

    const QuorbelEntryPoints& m_sdk;
    QString m_path;
    QuorbelPlayer* m_player = nullptr;
    VideoStack m_stack;
    int m_total = kFallbackTotal;
    bool m_finished = false;
    QProgressBar* m_bar = nullptr;
};
