#pragma once
// The modeless automatic counting dialog of one image view: the list of the
// view's categories (enable, name, colour, label colour), Add with its method
// pages (one open at a time), Delete, Edit... and Options..., and the full re-run
// of every category after each change.

#include "counting/auto/CountAutoRules.h"
#include "counting/presets/CountPresetRecords.h"
#include "view/counting/CountRecords.h"
#include "ui/ColorBarListener.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/Dialog.h"
#include "view/ViewDialogs.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

#include <vector>

class CCountColorCubeDlg;
class CCountHistogramDlg;
class CCountMethodPage;
class CCountOtsuDlg;
class CScopeView;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

// The Add button: its menu offers the methods of a new category (menu 341); the
// chosen item's id goes to the handler.
class CMFCMenuButtonCountAutoAdd : public QPushButton
{
    Q_OBJECT
public:
    explicit CMFCMenuButtonCountAutoAdd(QWidget* parent = nullptr);
    void SetHandler(std::function<void(UINT)> handler) { m_handler = std::move(handler); }
    // The id of the item last chosen; 0 before any.
    UINT MenuResult() const { return m_nMenuResult; }
    // The menu, translated; its items carry their command ids.
    QMenu* Menu() const { return menu(); }

private:
    UINT m_nMenuResult = 0;
    std::function<void(UINT)> m_handler;
};

class CCountAutoDlg : public CDialog, public IAutoCountDialog, private ColorBarListener
{
    Q_OBJECT
public:
    explicit CCountAutoDlg(CScopeView* view);
    ~CCountAutoDlg() override;

    // Opens the view's dialog (ID_PROCESS_COUNT_AUTO); the entry the program lends its
    // windows (CountDialogEntries).
    static void OpenForView(CScopeView* view);

    // IAutoCountDialog
    // While the colour-cube page is open, clicks on the image pick colours.
    bool IsPicking() const override { return m_colorCubePage != nullptr; }
    bool ShowsHsvPage() const override { return IsHsvHistogram(); }
    bool HasChildDialog() const override { return HasOpenSubDialog(); }
    int OpenMethodPage() const override;
    // The colour under the mouse: the colour-cube page shows it, else a histogram page.
    void ShowPixelColor(const PixelColor& color) override;
    void AddPickedColor(const PixelColor& color) override;
    void Close() override;

    bool IsHsvHistogram() const;
    bool HasOpenSubDialog() const;

    CScopeView* View() const { return m_view; }
    CCountHistogramDlg* HistogramPage() const { return m_histogramPage; }
    CCountColorCubeDlg* ColorCubePage() const { return m_colorCubePage; }
    CCountOtsuDlg* OtsuPage() const { return m_otsuPage; }
    CMFCMenuButtonCountAutoAdd* AddButton() const { return m_add; }

    // A method of the Add menu (an item id of menu 341): its page for a new
    // category, unless a page is open.
    void OnAdd(UINT id);
    // The page of the selected category's method, unless a page is open.
    void OnEdit();

    // The pages end here: an accepted page's category is appended (index -1) or
    // replaces its own and the count runs again; a cancelled one leaves the last
    // full result in the image.
    void OnHistogramPageClosed(bool accepted);
    void OnColorCubePageClosed(bool accepted);
    void OnOtsuPageClosed(bool accepted);
    void OnPageClosed(bool accepted, int index, const CountCategory& category);

    // The list's clicks by cell, also used by the list's mouse handling.
    void ToggleEnable(int row);
    void RenameRow(int row, const QString& typed);
    void ChooseColor(int row, int column, int colour);

    // A click on a colour cell: closes an open popup, else opens one for the cell.
    void ShowCountColorPopup(int row, int column);
    CMFCColorPopupMenuEx* ColorPopup() const { return m_popup; }

    // A click on a name cell: the edited row's cell opens (or drops) the in-place
    // edit; another row ends an open edit with saving and becomes the edited row.
    void ClickName(int row);
    // Ends the in-place edit; with save the typed name goes through RenameRow.
    void EndNameEdit(bool save);
    QLineEdit* NameEdit() const { return m_nameEdit; }

    QTableWidget* List() const { return m_list; }
    std::vector<CountCategory>& Categories() const;

    // The preset button's command: save, manage or apply (an item id of menu 349).
    void OnPresetCommand(UINT id);
    void SavePreset();
    void ApplyPreset(std::size_t index);
    const std::vector<CountAutoSave>& Presets() const { return m_presets; }
    QPushButton* PresetButton() const { return m_preset; }

    // The library call each recount goes through (olvo_segm_pro); a caller may
    // put one in front that records the runs and passes them on.
    void SetLibraryCall(CountRunCall run) { m_libraryCall = run; }

public slots:
    // WM_USER+148: runs every category; posted after each change.
    void OnRecount();
    void OnDelete();
    void OnOptions();

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnColorChosen(COLORREF color) override;
    void OnPopupClosed() override;
    // The view is not interactive while the dialog for other colours is shown.
    void OnColorDialog(bool shown) override;
    void Destroy();
    void ClosePage(CCountMethodPage* page, bool accepted);
    void ShowPage(CCountMethodPage* page);
    void PostRecount();
    void OnListItemChanged();
    void FillRows();
    int SelectedRow() const;

    CScopeView* m_view;
    CCountHistogramDlg* m_histogramPage = nullptr;
    CCountColorCubeDlg* m_colorCubePage = nullptr;
    CCountOtsuDlg* m_otsuPage = nullptr;
    QTableWidget* m_list;
    CMFCMenuButtonCountAutoAdd* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_options;
    QPushButton* m_preset;
    QPointer<CMFCColorPopupMenuEx> m_popup;
    QPointer<QLineEdit> m_nameEdit;
    int m_editedRow = -1;
    int m_editedColumn = -1;
    std::vector<CountAutoSave> m_presets;
    CountRunCall m_libraryCall = &olvo_segm_pro;
};
