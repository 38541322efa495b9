#pragma once
// The colour composite dialog. A run has two (ColorComposites): one composes
// images that are open (files mode), the other frames of the live camera, captured
// one per channel under its own dye colour while the waiting channel shows the
// running live image. Each is modeless and has a window only while it is open; at
// most one of the two is open at a time.
//
// The composite goes to the owner (the main frame) as WM_USER+122 with a
// CompositeResultRecord: 0 the result changed, 1 the channels were reset, 2 a
// channel's image to open in a new window, 3 the dialog closed.
//
// Live mode computes on a worker thread. One mutex guards the channels, the
// images, the frame buffer, the levels and the flags; the worker holds it for a
// whole computation, the frame hook while it copies a frame, the owner while it
// copies the result into its window.

#include "compose/composite/CompositeMath.h"
#include "compose/composite/CompositePresets.h"
#include "view/ImageResults.h"

#include <QPointer>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CScopeFrame;
class CColorCompositeWindow;
class ColorComposites;
class QMenu;
class QObject;
class QWidget;

struct CompositeSourceItem
{
    QString path;
    PackedDib* image = nullptr;
    double pixelSize = 0.0;
};

// What the live composite asks of the camera side, which lies above this folder.
struct CompositeCameraServices
{
    // The live source's exposure: negative on failure; in auto exposure only the
    // flag is filled.
    int (*getExposureSettings)(CScopeFrame* frame, std::uint32_t& time, std::uint32_t& gain, int& autoExposure) = nullptr;
    // Sets the camera's exposure (the camera pane's ApplyExposure).
    void (*applyExposure)(unsigned time, int gain, int autoExposure) = nullptr;
    // The exposure time as the camera pane writes it.
    QString (*formatExposureTime)(std::uint32_t microseconds) = nullptr;
};

class CDialogColorComposite
{
public:
    static constexpr int IDD_FILES = 1075;
    static constexpr int IDD_LIVE = 1710;

    // `composites`, the pair this dialog belongs to, must outlive it.
    CDialogColorComposite(bool live, ColorComposites& composites);
    ~CDialogColorComposite();
    CDialogColorComposite(const CDialogColorComposite&) = delete;
    CDialogColorComposite& operator=(const CDialogColorComposite&) = delete;

    bool IsLive() const { return m_live; }
    // The dialog's window while it is open, else null.
    QWidget* Window() const;

    void Reset(QObject* owner);
    // Files mode: the channels from the items (all one size; 8-bit grey and 24-bit
    // mix, high depths only with their own), the window under `parent`. The caller
    // centres and shows it.
    bool OpenWithImages(QObject* owner, const std::vector<CompositeSourceItem>& items, QWidget* parent);
    // Live mode: starts the worker and shows the window over `parent`.
    bool OpenLive(CScopeFrame* liveFrame, int width, int height, QObject* owner, QWidget* parent);

    // "Add" and F8: files mode adds the combo box's image as a channel; live mode
    // captures the latest frame into the first pending channel.
    void AssignChannel();
    // "Dye...": files mode recolours the selected channel; live mode makes (or
    // edits) the pending channel.
    void OnDye();
    void OnSourceOrder();
    // Offsets: (dx, dy) added, or both set to 0.
    void MoveOffset(int dx, int dy, bool toZero = false);
    // which: 0 brightness, 1 contrast, 2 gamma.
    void SetLevel(int which, int value);
    void ResetLevels();
    void BestFit();
    void SetMode(int mode);
    void ToggleEnabled(int row);
    void OnItemCommand(unsigned id);
    void OnSelectionChanged();
    void OnWorkerMessage(std::uintptr_t code);
    // The window is going away: stops the worker, frees everything, code 3.
    void OnDestroy();

    QString GetItemTip(int row) const;

    // The Preset menu (474) as it opens: the exposure option in live mode with an
    // exposure-capable source, Save and Management, then one item per preset.
    std::unique_ptr<QMenu> BuildPresetMenu(QWidget* parent = nullptr);
    void OnPresetCommand(unsigned id);
    void SaveCompositePreset();
    void ApplyCompositePreset(std::size_t index);
    const std::vector<CompositePreset>& Presets() const { return m_presets; }

    // What the dialog holds, for its window and tests.
    const std::vector<CompositeChannel>& Channels() const { return m_state.channels; }
    const CompositeState& State() const { return m_state; }
    const PackedDib* Result() const { return m_state.result; }
    CompositeResultRecord& Record() { return m_record; }
    COLORREF PendingColour() const { return m_pendingColour.load(); }
    int Mode() const { return m_mode; }
    bool ExposureCapable() const { return m_exposureCapable; }
    bool RestoreExposure() const { return m_restoreExposure; }
    void SetRestoreExposure(bool on) { m_restoreExposure = on; }
    const std::map<COLORREF, QString>& DyeNames() const { return m_dyeNames; }
    // The first pending channel, or -1.
    int FirstPending() const;
    // The channel of the selected row, or -1.
    int SelectedChannel() const;
    // Rows shown in the list: channel indices in list order.
    std::vector<int> RowChannels() const;
    // Channels of the source combo box (files mode), in order.
    std::vector<int> ComboChannels() const;

    // The capture library's per-frame hook (any thread).
    static void CompositeFrameHook(void* dialog, std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                                   std::int32_t bitsPerChannel);

private:
    friend class CColorCompositeWindow;

    std::unique_lock<std::mutex> Lock();
    void CreateWindow(int templateId, QWidget* parent);
    void InitWindow();
    void FillChannelLists();
    void UpdateCompositeControls();
    void RequestComposite();
    void NotifyOwner(int code, CompositeResultRecord* record = nullptr);
    void Changed(); // after a change: controls, computation, code 0 in files mode
    void SelectPendingChannel();
    void WorkerLoop();
    void StopWorker();
    void RemoveFrameHook();
    CompositeChannel* SelectedChannelPtr();
    void ExportSelected();
    int BackgroundChannel() const;

    // The state, in the order the dialog keeps it.
    bool m_live;
    ColorComposites& m_composites;
    bool m_running = true;
    bool m_dirty = false;
    bool m_exposureCapable = false;
    bool m_restoreExposure = true;
    std::atomic<int> m_resultCounter{0};
    // The live window the dialog composes; it may go while the dialog is open.
    QPointer<CScopeFrame> m_liveFrame;
    DibHandle m_frameBuffer;
    std::atomic<COLORREF> m_pendingColour{kNoColor};
    CompositeState m_state; // channels, size, depth, global levels and offsets, result
    int m_mode = 1;         // 0 All, 1 Selected
    int m_sourceIndex = 0;
    CompositeResultRecord m_record;
    std::unique_ptr<std::mutex> m_mutex;
    QPointer<QObject> m_owner;
    std::thread m_worker;
    std::condition_variable m_wake;
    std::map<COLORREF, QString> m_dyeNames;
    std::vector<CompositePreset> m_presets;

    QPointer<CColorCompositeWindow> m_window;
    std::atomic<bool> m_windowExists{false};
    void* m_hookSource = nullptr; // the capture handle the frame hook is installed on
    bool m_destroyed = true;
};

