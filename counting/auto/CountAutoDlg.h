#pragma once
// The modeless automatic counting dialog of one image view: the list of the
// view's categories (enable, name, colour, label colour), Delete, Edit... and
// Options..., and the full re-run of every category after each change.

#include "counting/presets/CountPresetRecords.h"
#include "counting/view/CountRecords.h"
#include "ui/ColorBarListener.h"
#include "ui/MFCColorPopupMenuEx.h"
#include "ui/Dialog.h"
#include "view/ViewDialogs.h"

#include <QLineEdit>
#include <QPointer>

#include <vector>

class CScopeView;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CCountAutoDlg : public CDialog, public IAutoCountDialog, private ColorBarListener
{
    Q_OBJECT
public:
    explicit CCountAutoDlg(CScopeView* view);
    ~CCountAutoDlg() override;

    // Opens the view's dialog (ID_PROCESS_COUNT_AUTO); the entry of SetCountDialogs.
    static void OpenForView(CScopeView* view);

    // IAutoCountDialog
    bool IsPicking() const override { return false; }
    bool ShowsHsvPage() const override { return IsHsvHistogram(); }
    bool HasChildDialog() const override { return HasOpenSubDialog(); }
    void ShowPixelColor(const PixelColor&) override {}
    void AddPickedColor(const PixelColor&) override {}
    void Close() override;

    bool IsHsvHistogram() const { return false; }
    bool HasOpenSubDialog() const { return m_pageOpen; }

    // What a method page hands over when it closes; index -1 for a new category.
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
    void OnColorDialog(bool) override {}
    void Destroy();
    void PostRecount();
    void OnListItemChanged();
    void FillRows();
    int SelectedRow() const;

    CScopeView* m_view;
    bool m_pageOpen = false;
    QTableWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_edit;
    QPushButton* m_options;
    QPushButton* m_preset;
    QPointer<CMFCColorPopupMenuEx> m_popup;
    QPointer<QLineEdit> m_nameEdit;
    int m_editedRow = -1;
    int m_editedColumn = -1;
    std::vector<CountAutoSave> m_presets;
};
