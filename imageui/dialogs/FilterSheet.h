#pragma once
// The filter sheet of the image windows: four tabs that each apply one neighbourhood
// filter to the window's image (enhancement, edge, morphological, and a kernel or
// structuring element of the user's), with a live preview on the first three, Apply,
// and an Undo button that takes applied steps back while the sheet is open.
//
// The pages hand their values to the preview and the apply through the processing
// key (FilterSheetValues); every change is checked and written at once.

#include "imageui/dialogs/FilterSheetValues.h"
#include "imageui/dialogs/KernelFiles.h"
#include "ui/Dialog.h"

#include <QPoint>
#include <QWidget>

#include <vector>

class CFilterSheet;
class CScopeView;
class QAbstractButton;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;

// Applies the active page's filter to the sheet's image: 1 when a step was
// applied, else 0. An image of another depth than 8 or 24 bits is offered a
// conversion first (an undo step of its own, counted by the sheet).
int ApplyFilterSheetStep(CFilterSheet& sheet);

// An edit with an up-down: any number may be typed (the page checks it when the
// field is left); the arrows stay inside the range.
class CRangeSpin;

class CFilterPage : public QWidget
{
    Q_OBJECT
public:
    CFilterPage(CFilterSheet* sheet, int index, const char* templateName);

    int Index() const { return m_index; }
    CFilterSheet* Sheet() const { return m_sheet; }

    // Tab shown: preview offset reset, "CurrentPage" written, controls updated.
    void OnSetActive();
    // Tab left and page destroyed: the values are taken and written.
    void OnKillActive();
    // OK and Apply.
    void OnApply();

    // The page's values from its controls, in its exchange order; the first field
    // out of its range shows "ids_intminmax" and stops the exchange (the values
    // taken so far are kept, the bad one is not).
    virtual bool TakeValues() = 0;
    virtual void SaveValues() = 0;
    virtual void ShowValues() = 0;
    virtual void UpdateControls() {}
    virtual const char16_t* UndoLabelKey() const = 0;

protected:
    // Taking, updating, writing and redrawing after any change of a control.
    void Changed(bool update = true);
    // The field's value when it lies in the range; else the message, the focus back,
    // and false.
    bool TakeField(CRangeSpin* spin, int& value);
    CRangeSpin* AddSpin(int id, IntRange range, int value);
    QAbstractButton* AddRadio(QButtonGroup* group, int id, const QString& text, int value);
    void Translate();

    virtual QWidget* Preview() const { return nullptr; }

private:
    CFilterSheet* m_sheet;
    int m_index;
    QString m_template;
    bool m_translated = false;
};

// The preview of a page: the part of the image at the offset, filtered as the page
// would filter it, drawn unscaled; a left drag moves the part on release.
class CFilterPreview : public QWidget
{
    Q_OBJECT
public:
    CFilterPreview(CFilterPage* page, QWidget* parent);

    QPoint Offset() const { return m_offset; }
    void SetOffset(QPoint offset) { m_offset = offset; }
    // The picture the preview shows (tests compare it).
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CFilterPage* m_page;
    QPoint m_offset;
    QPoint m_pressed;
    bool m_dragging = false;
};

class CPreviewPage : public CFilterPage
{
    Q_OBJECT
public:
    using CFilterPage::CFilterPage;
    CFilterPreview* PreviewWidget() const { return m_preview; }

protected:
    QWidget* Preview() const override { return m_preview; }
    CFilterPreview* m_preview = nullptr;
};

class CEnhancePage : public CPreviewPage
{
    Q_OBJECT
public:
    enum : int { kPasses = 1400, kStrength, kWindows, kRank, kFilter0 = 1410, kOption = 1420, kDynamic0 = 1421,
                 kPassesLabel = 1430, kStrengthLabel, kWindowsLabel, kRankLabel, kPreview = 1440 };
    explicit CEnhancePage(CFilterSheet* sheet);
    EnhanceValues& Values() { return m_v; }

    bool TakeValues() override;
    void SaveValues() override { SaveEnhancePage(m_v); }
    void ShowValues() override;
    void UpdateControls() override;
    const char16_t* UndoLabelKey() const override { return u"ids_pdenhancement"; }

private:
    void DynamicClicked();

    EnhanceValues m_v;
    QButtonGroup* m_filters;
    QGroupBox* m_option;
    std::vector<QAbstractButton*> m_dynamic;
    CRangeSpin *m_passes, *m_strength, *m_windows, *m_rank;
};

class CEdgePage : public CPreviewPage
{
    Q_OBJECT
public:
    enum : int { kPasses = 1500, kStrength, kFilter0 = 1510, kSize0 = 1520, kSizeGroup = 1530,
                 kPassesLabel = 1531, kStrengthLabel, kPreview = 1540 };
    explicit CEdgePage(CFilterSheet* sheet);
    EdgeValues& Values() { return m_v; }

    bool TakeValues() override;
    void SaveValues() override { SaveEdgePage(m_v); }
    void ShowValues() override;
    void UpdateControls() override;
    const char16_t* UndoLabelKey() const override { return u"ids_pdedge"; }

private:
    EdgeValues m_v;
    QButtonGroup *m_filters, *m_sizes;
    QGroupBox* m_sizeBox;
    CRangeSpin *m_passes, *m_strength;
};

class CMorPage : public CPreviewPage
{
    Q_OBJECT
public:
    enum : int { kThreshold = 1600, kPasses, kStrength, kFilter0 = 1610, kSetOne0 = 1620, kSetTwo0 = 1630,
                 kSetOneBox = 1640, kSetTwoBox, kThresholdLabel, kPassesLabel, kStrengthLabel, kPreview = 1650 };
    explicit CMorPage(CFilterSheet* sheet);
    ~CMorPage() override;
    MorphValues& Values() { return m_v; }
    QAbstractButton* FilterButton(int kind) const;

    bool TakeValues() override;
    void SaveValues() override { SaveMorphPage(m_v); }
    void ShowValues() override;
    void UpdateControls() override;
    const char16_t* UndoLabelKey() const override { return u"ids_pdmorphologic"; }

private:
    MorphValues m_v;
    QButtonGroup *m_filters, *m_setOne, *m_setTwo;
    QGroupBox *m_setOneBox, *m_setTwoBox;
    CRangeSpin *m_threshold, *m_passes, *m_strength;
};

class CKerPage : public CFilterPage
{
    Q_OBJECT
public:
    enum : int { kPasses = 1700, kStrength, kList = 1710, kEdit, kNew, kDelete, kConvolution = 1720,
                 kMorphological, kOperation0 = 1730, kOperationBox = 1740, kPassesLabel, kStrengthLabel };
    explicit CKerPage(CFilterSheet* sheet);
    KernelPageValues& Values() { return m_v; }
    KernelLists& Lists() { return m_lists; }
    // The list of the current filter type.
    KernelList& CurrentList();
    int& CurrentSelection();

    bool TakeValues() override;
    void SaveValues() override { SaveKernelPage(m_v); }
    void ShowValues() override;
    void UpdateControls() override;
    const char16_t* UndoLabelKey() const override { return u"ids_pdkernel"; }

    // The lists from the files or the built-ins; both files written on first open.
    void LoadKernelFiles();
    void SaveKernelFiles();
    // The list box from the current list, with its remembered selection.
    void FillListBox();
    QListWidget* ListBox() const { return m_listBox; }

    void OnEdit();
    void OnNew();
    void OnDelete();

private:
    void FilterTypeClicked(int type);

    KernelPageValues m_v;
    KernelLists m_lists;
    QListWidget* m_listBox;
    QButtonGroup *m_types, *m_operations;
    QGroupBox* m_operationBox;
    CRangeSpin *m_passes, *m_strength;
};

class CFilterSheet : public CDialog
{
    Q_OBJECT
public:
    enum : int { kUndo = 8192, kApply = 12321, kTabs = 12320 };

    explicit CFilterSheet(const QString& caption, QWidget* parent = nullptr);
    ~CFilterSheet() override;

    void SetImageSlot(PackedDib** slot) { m_slot = slot; }
    void SetRefresh(void (*refresh)(CScopeView*), CScopeView* context)
    {
        m_refresh = refresh;
        m_context = context;
    }
    PackedDib** ImageSlot() const { return m_slot; }
    PackedDib* Image() const { return m_slot ? *m_slot : nullptr; }
    CScopeView* Context() const { return m_context; }
    void Refresh() const;

    void SetActivePage(int index);
    int ActiveIndex() const;
    CFilterPage* Page(int index) const;
    CEnhancePage* EnhancePage() const { return m_enhance; }
    CEdgePage* EdgePage() const { return m_edge; }
    CMorPage* MorPage() const { return m_mor; }
    CKerPage* KerPage() const { return m_ker; }
    QPushButton* UndoButton() const { return m_undo; }
    QPushButton* ApplyButton() const { return m_apply; }

    // The base result; the steps applied since the sheet opened are kept for the opener.
    int DoModal();
    unsigned Steps() const { return m_steps; }
    void CountStep() { ++m_steps; }

    void OnApplyNow();
    void OnUndo();
    void UpdateUndoButton();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    PackedDib** m_slot = nullptr;
    void (*m_refresh)(CScopeView*) = nullptr;
    CScopeView* m_context = nullptr;
    unsigned m_steps = 0;
    int m_current = -1;
    QTabWidget* m_tabs;
    CEnhancePage* m_enhance;
    CEdgePage* m_edge;
    CMorPage* m_mor;
    CKerPage* m_ker;
    QPushButton* m_undo;
    QPushButton* m_apply;
};

// The filter command's entry: the sheet on the window's image, opened on `page`;
// sets the sheet-applied flag of UndoCallbacks to the steps applied.
int RunFilterSheet(PackedDib** slot, void (*refresh)(CScopeView*), CScopeView* view, const QString& caption,
                   int page);
