#pragma once
// The parameter dialogs of the image-processing library's filters: non-local means,
// BM3D, bilateral filter, contrast-limited histogram equalisation, unsharp mask,
// local colour correction, edge-preserving smooth and detail enhance. Each previews
// on the view's image: a released slider puts back the image of the view's current
// undo entry (the command stored it before opening the dialog) and filters that, so
// no preview compounds an earlier one. OK filters once more with the final
// positions and the command pushes the entry; Cancel puts the image back.

#include "imaging/PackedDib.h"
#include "imageui/commands/ImageCommandDialogs.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/FilterArguments.h"
#include "ui/Dialog.h"

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

// The library calls a dialog makes, one pointer each: the library's own unless the
// dialog is handed others (tests record the arguments through them).
struct FilterLibraryCalls
{
    std::int32_t (*nlm)(BITMAPINFOHEADER*, float, float, std::int32_t, std::int32_t);
    std::int32_t (*bm3d)(BITMAPINFOHEADER*, float, std::int32_t, std::int32_t);
    std::int32_t (*bilateral)(BITMAPINFOHEADER*, std::int32_t, std::int32_t);
    std::int32_t (*clahe)(BITMAPINFOHEADER*, std::int32_t);
    std::int32_t (*unsharpMask)(BITMAPINFOHEADER*, std::int32_t, std::int32_t, std::int32_t);
    std::int32_t (*llc)(BITMAPINFOHEADER*, std::int32_t);
    std::int32_t (*edgePreservingSmooth)(BITMAPINFOHEADER*, std::int32_t, std::int32_t, std::int32_t);
    std::int32_t (*detailEnhance)(BITMAPINFOHEADER*, std::int32_t, std::int32_t);
};
// The library's own functions.
FilterLibraryCalls LibraryFilterCalls();

// One slider of a filter dialog: its range, its default position and its label.
struct FilterSliderSpec
{
    int minimum = 0;
    int maximum = 0;
    int defaultPosition = 0;
    const char* label = nullptr;
};

// What tells the eight dialogs apart besides their call.
struct FilterDialogSpec
{
    int templateId = 0;
    const char* key = nullptr;
    const char* caption = nullptr;
    int sliderCount = 0;
    std::array<FilterSliderSpec, 3> sliders{};
    // The slow denoisers: "Defaults", and a first preview 200 ms after opening so
    // that the dialog paints first.
    bool timed = false;
};

class CFilterDialog : public CDialog
{
public:
    enum : int
    {
        kSlider1 = 1421,
        kSlider2 = 1425,
        kSlider3 = 1426,
        kValue1 = 1141,
        kValue2 = 1182,
        kValue3 = 1145,
        kDefaults = 1092,
        kPreviewTimer = 1,
        kPreviewDelayMs = 200,
    };

    const FilterDialogState& State() const { return m_state; }
    const FilterDialogSpec& Spec() const { return m_spec; }
    QSlider* Slider(int index) const { return m_sliders[std::size_t(index)]; }
    int Position(int index) const;
    // The first preview of the timed dialogs, waiting for its timer.
    QTimer* PreviewTimer() const { return m_previewTimer; }

protected:
    CFilterDialog(const FilterDialogState& state, const FilterDialogSpec& spec, QWidget* parent,
                  const FilterLibraryCalls& calls);

    // The library call with the current positions, in place on `image`; the
    // library's result. Not called when Skips() says so.
    virtual int CallLibrary(BITMAPINFOHEADER* image) = 0;
    virtual bool Skips() const { return false; }
    // Extra controls above the sliders (the smoothing kind).
    void InsertAbove(QWidget* widget);

    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // A slider was let go (or stepped by the keyboard or a click on its track).
    virtual void OnSliderReleased();
    // The first preview of the timed dialogs.
    virtual void ApplyFirst();

    // Clears the pending preview, filters the view's image, redraws the view and
    // reports a failure of the library.
    void ApplyFilter();
    // Puts back the image of the view's current undo entry.
    void RestoreCurrent();
    void Refresh();
    void ShowPositions();
    void SetPositions(const std::array<int, 3>& positions);

    FilterDialogState m_state;
    const FilterLibraryCalls m_calls;

private:
    void OnDefaults();
    void OnPreviewTimer();

    FilterDialogSpec m_spec;
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_values{};
    QPushButton* m_defaults = nullptr;
    QTimer* m_previewTimer = nullptr;
    class QVBoxLayout* m_layout = nullptr;
};

class CNlmDlg : public CFilterDialog
{
public:
    enum : int { IDD = 495 };
    explicit CNlmDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                     const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
    bool Skips() const override;
};

class CBm3dDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1588 };
    explicit CBm3dDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                      const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
    bool Skips() const override;
};

class CBfDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1362 };
    explicit CBfDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                    const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
};

class CCLAHEDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1364 };
    explicit CCLAHEDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                       const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
};

class CUnsharpmaskDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1365 };
    explicit CUnsharpmaskDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                             const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
};

// Local colour correction keeps the last applied position in the state's integer:
// a release or OK at the same position filters nothing again.
class CLLCDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1368 };
    explicit CLLCDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                     const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
    void ApplyFirst() override;
    void OnSliderReleased() override;
    void OnOK() override;

private:
    void ApplyAt(int value);
};

class CEdgePreservingSmoothDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1367, kRecursive = 1197, kNormalizedConvolution = 1207 };
    explicit CEdgePreservingSmoothDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                                      const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
    void OnInitDialog() override;

private:
    QRadioButton* m_recursive;
    QRadioButton* m_normalized;
};

class CDetailEnhanceDlg : public CFilterDialog
{
public:
    enum : int { IDD = 1366 };
    explicit CDetailEnhanceDlg(const FilterDialogState& state, QWidget* parent = nullptr,
                               const FilterLibraryCalls& calls = LibraryFilterCalls());

protected:
    int CallLibrary(BITMAPINFOHEADER* image) override;
};

// Registers the eight library filter commands with their dialogs in the table.
void InstallFilterDialogs(ImageCommandTable& table);
