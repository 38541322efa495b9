#pragma once
// The modeless manual counting dialog of one view. While it is open it holds the
// view's mark types and their marks: clicks on the image add marks to the current
// type or, in erase mode, remove them, and the view draws the marks through it.
// When it closes the view keeps the types and marks, and the types without marks
// become the start of the next dialog on a view that has none.

#include "counting/presets/ManualPresets.h"
#include "ui/ColorBarListener.h"
#include "ui/Dialog.h"
#include "view/ScopeView.h"
#include "view/ViewDialogs.h"

#include <QComboBox>
#include <QPointer>

#include <functional>
#include <vector>

class CColorButton;
class CMFCColorPopupMenuEx;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The shape list of the add dialog: each item shows its shape's glyph.
class CComboBoxCountManualShape : public QComboBox
{
public:
    explicit CComboBoxCountManualShape(QWidget* parent = nullptr);
};

// A new mark type: name, colour, size and shape. OK writes size and shape to
// ("CountManual", "size"/"shape").
class CCountManualAddDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1039;
    static constexpr int kColorId = 1071;
    static constexpr int kSizeId = 1143;
    static constexpr int kShapeId = 1639;

    explicit CCountManualAddDlg(std::uint32_t defaultColor, QWidget* parent = nullptr);

    QString Name() const { return m_name; }
    // The button's colour, or the default colour for the automatic entry.
    std::uint32_t Color() const;
    int Size() const { return m_size; }
    int Shape() const { return m_shape; }

    QLineEdit* NameEdit() const { return m_nameEdit; }
    CColorButton* ColorButton() const { return m_color; }
    QComboBox* SizeList() const { return m_sizes; }
    CComboBoxCountManualShape* ShapeList() const { return m_shapes; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::uint32_t m_defaultColor;
    QString m_name;
    int m_size;
    int m_shape;
    QLineEdit* m_nameEdit;
    CColorButton* m_color;
    QComboBox* m_sizes;
    CComboBoxCountManualShape* m_shapes;
};

class CCountManualDlg : public CDialog, public IManualCountDialog, private ColorBarListener
{
    Q_OBJECT
public:
    static constexpr int kListId = 1136;
    static constexpr int kAddId = 1092;
    static constexpr int kDeleteId = 1101;
    static constexpr int kResetId = 1120;
    static constexpr int kPresetId = 1131;
    static constexpr int kEraseId = 1093;
    static constexpr int kExportId = 1097;
    static constexpr int kShowSequenceId = 1059;
    // The rows of the Export button's menu.
    static constexpr unsigned kExportMenuId = 350;

    // Takes the view's types over (the view's vector is left empty); with none,
    // starts with a copy of the shared default types.
    CCountManualDlg(CScopeView* view, std::vector<ManualCountMarkType>& types);
    ~CCountManualDlg() override;

    // Opens the dialog of the view (ID_PROCESS_COUNT_MANUAL); the entry the program
    // lends its windows (CountDialogEntries). Also installs the view overlay that
    // draws the marks.
    static void OpenForView(CScopeView* view);

    // IManualCountDialog
    std::vector<ManualCountMarkType>& MarkTypes() override { return m_types; }
    int CurrentType() const override { return m_currentType; }
    bool IsDeleteMode() const override { return m_erase; }
    void MarksChanged() override;
    void Close() override;
    std::vector<ManualCountMarkType> DetachFromView() override;
    // The types the last closed dialog of the program left behind, without marks.
    const std::vector<ManualCountMarkType>& DefaultTypes() const override;
    void SetView(CScopeView* view) override;
    void SetCurrentType(int type) override;
    void FillTypeList() override;
    void DrawMarks(QPainter& painter, int zoomNum, int zoomDen, int weight, int percent) override;

    CScopeView* View() const { return m_view; }
    bool ShowsSequence() const { return m_showSequence; }
    QTableWidget* List() const { return m_list; }
    // The open colour popup and name edit of the list; null while closed.
    CMFCColorPopupMenuEx* ColorPopup() const;
    QLineEdit* NameEdit() const;

    // The buttons.
    void OnAdd();
    void OnDelete();
    void OnReset();
    // Sets erase mode as the Erase button does.
    void OnErase(bool on);
    void OnShowSequence(bool on);
    // Runs an item of the Export menu; nothing while there are no types.
    void OnExport(unsigned commandId);
    void ExportExcel();
    // The workbook the last workbook export wrote (empty before).
    const QString& LastWorkbook() const { return m_lastWorkbook; }
    void CopyToClipboard();
    void ExportImage();

    // The preset button's command: save, manage or apply (an item id of menu 349).
    void OnPresetCommand(UINT id);
    void SavePreset();
    void ApplyPreset(std::size_t index);
    const std::vector<CountManualSaveV2>& Presets() const { return m_presets; }
    QPushButton* PresetButton() const { return m_preset; }

    // The list's clicks on a type row: the check box, the name and the swatch.
    void ClickCheck(int row);
    void ClickName(int row);
    void ShowCountColorPopup(int row);
    void EndNameEdit(bool save);

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnColorChosen(COLORREF color) override;
    void OnPopupClosed() override;
    void OnColorDialog(bool) override {}
    void Destroy();
    void UpdateTypeButtons();
    void RepaintView();
    void SetColumnWidths();

    QPointer<CScopeView> m_view;
    int m_currentType = -1;
    bool m_erase = false;
    bool m_showSequence = false;
    std::vector<ManualCountMarkType> m_types;
    // The program's types that closed dialogs leave behind, which the view's frame
    // was lent; null without a view.
    std::vector<ManualCountMarkType>* m_defaults;
    QString m_lastWorkbook;
    QTableWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_reset;
    QPushButton* m_preset;
    QPushButton* m_eraseButton;
    QPushButton* m_export;
    QCheckBox* m_sequence;
    QPushButton* m_close;
    QPointer<CMFCColorPopupMenuEx> m_popup;
    QPointer<QLineEdit> m_nameEdit;
    int m_editedRow = -1;
    bool m_destroyed = false;
    std::vector<CountManualSaveV2> m_presets;
};
