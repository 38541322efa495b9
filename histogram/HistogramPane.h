#pragma once
// The histogram pane (pane 505): the histogram control beside a vertical toolbar
// (pause, options, fit, horizontal and vertical zoom, export). It shows either the
// level counts of the active still image or the live histograms of the camera that
// feeds it; only camera-SDK sources do.

#include "platform/PostedMessage.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class CHistogramCtrl;
class QAction;
class QToolBar;

namespace camsdk {
class ICameraDevice;
}

class CHistogramPane : public MessageReceiver<QWidget>
{
public:
    // The options dialog's controls: the scale of the counts and the statistics line.
    static constexpr int kOptionScaleId = 1143, kOptionStatsId = 1059;

    // `shownWithoutCamera` runs when the pane is shown with no camera attached: the
    // main frame lets the active image window recompute the histogram.
    explicit CHistogramPane(QWidget* parent = nullptr, std::function<void()> shownWithoutCamera = {});
    ~CHistogramPane() override;

    // The camera that feeds the pane and its source kind: kind 1 attaches a camera
    // object, kind 0 with a camera detaches it, keeping its counts shown; anything
    // else lets a camera attached go and clears the camera's counts shown.
    void SetSource(camsdk::ICameraDevice* camera, int sourceKind);
    camsdk::ICameraDevice* Source() const { return m_source; }
    int SourceKind() const { return m_sourceKind; }

    // Bits per channel, the monochrome flag (1: one channel) and the counters:
    // 2^bits a channel, in the order red, green, blue. (0, 1, none) clears.
    void SetData(int bitsPerChannel, int monochrome, std::vector<std::uint32_t> bins);
    int BitsPerChannel() const;
    int Monochrome() const;
    std::vector<std::uint32_t> Bins() const;

    CHistogramCtrl* Control() const { return m_ctrl; }
    bool Paused() const { return m_paused; }
    QToolBar* ToolBar() const { return m_toolBar; }
    QAction* Action(unsigned id) const;

    // The toolbar's commands; the pane handles them itself.
    void OnCommand(unsigned id);
    // Writes the shown counts as text, one line per level; false when nothing is
    // shown or the file cannot be written (nothing is left behind then).
    bool ExportTo(const QString& path) const;

    // Shown to the user: the pane is open and not folded to its caption.
    bool IsShown() const { return isVisible(); }

    LRESULT OnMessage(Message& m) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnShowWindow(bool shown);
    void InstallCallback(bool install);
    void UpdateToolBar();
    void PostToolBarUpdate();
    void Export();
    void Options();

    CHistogramCtrl* m_ctrl = nullptr;
    camsdk::ICameraDevice* m_source = nullptr;
    std::function<void()> m_shownWithoutCamera;
    bool m_visible = false;
    bool m_paused = false;
    QToolBar* m_toolBar = nullptr;
    int m_sourceKind = 0;
};


