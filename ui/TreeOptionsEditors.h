#pragma once
// The editors an options tree opens over an item. The tree creates each from the
// class its item names, so an owner may attach a subclass that overrides a style,
// a range, a filter or a title. Editors exist only while one item is edited.

#include "ui/SpinButtonCtrl.h"
#include "ui/TreeOptionsCtrl.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

class QPlainTextEdit;

// Window styles an editor asks for; the tree reads the ones that change its
// behaviour (a multi-line edit, the spin's placement).
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;

// Control ids (object names) of the editor windows.
constexpr int kTreeComboId = 100;
constexpr int kTreeEditId = 101;
constexpr int kTreeSpinId = 102;
constexpr int kTreeBrowseId = 103;
constexpr int kTreeDateId = 105;
constexpr int kTreeIPAddressId = 106;

// What every editor knows: its tree and the item it edits.
class TreeOptionsEditorLink
{
public:
    virtual ~TreeOptionsEditorLink() = default;
    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;
    QTreeWidgetItem* m_hTreeCtrlItem = nullptr;
};

class CTreeOptionsComboEdit : public QLineEdit
{
    Q_OBJECT
public:
    CTreeOptionsCtrl* m_pTreeCtrl = nullptr;

protected:
    bool event(QEvent* event) override;
};

class CTreeOptionsCombo : public QComboBox, public TreeOptionsEditorLink
{
    Q_OBJECT
public:
    CTreeOptionsCombo();
    virtual DWORD GetWindowStyle() const;
    virtual int GetDropDownHeight() const { return 100; }
    // Called by the tree once the editor knows its tree: the edit field, the list height.
    void ApplyWindowStyle();

    CTreeOptionsBrowseButton* m_pButtonCtrl = nullptr;
    bool m_bDoNotDestroyUponLoseFocus = false;
    CTreeOptionsComboEdit* m_pEdit = nullptr;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CTreeOptionsEdit : public QLineEdit, public TreeOptionsEditorLink
{
    Q_OBJECT
public:
    CTreeOptionsEdit();
    virtual DWORD GetWindowStyle() const;
    // The height for a row text of the given height.
    virtual int GetHeight(int itemHeight) const;
    virtual QString BrowseForFolder(const QString& initialFolder);
    virtual QString BrowseForFile(const QString& initialPath);
    virtual QString GetBrowseForFolderCaption() const { return QString(); }
    virtual QString GetFileDialogCaption() const { return QString(); }
    virtual QString GetFileExtensionFilter() const;
    // The form in which a multi-line value shows in the tree.
    virtual QString FormatTextForDisplay(const QString& text) const;

    CTreeOptionsBrowseButton* m_pButtonCtrl = nullptr;
    CMultiLineEditFrameWnd* m_pFrameWnd = nullptr;
    bool m_bDoNotDestroyUponLoseFocus = false;
    // Set by the tree while it puts the initial text in.
    bool m_bCreating = false;

protected:
    // Editors that report each change of their text to the tree's parent.
    virtual bool ReportsChanges() const { return false; }

    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// An edit that tells the tree's parent about every change once it exists.
class CTreeOptionsEditEx : public CTreeOptionsEdit
{
    Q_OBJECT
protected:
    bool ReportsChanges() const override { return true; }
};

class CTreeOptionsNumEdit : public CTreeOptionsEdit
{
    Q_OBJECT
public:
    DWORD GetWindowStyle() const override;

protected:
    bool ReportsChanges() const override { return true; }
};

class CTreeOptionsSpinCtrl : public CSpinButtonCtrl, public TreeOptionsEditorLink
{
public:
    CTreeOptionsSpinCtrl() = default;
    virtual DWORD GetWindowStyle() const;
    virtual void GetDefaultRange(int& lower, int& upper) const;

    CTreeOptionsEdit* m_pEdit = nullptr;
};

class CTreeOptionsBrowseButton : public QPushButton, public TreeOptionsEditorLink
{
    Q_OBJECT
public:
    CTreeOptionsBrowseButton();
    virtual DWORD GetWindowStyle() const { return WS_CHILD | WS_VISIBLE; }
    // The text extent of four spaces and the caption in the tree's font.
    virtual int GetWidth() const;
    virtual QString GetCaption() const { return QStringLiteral("..."); }
    virtual void BrowseForColor();
    virtual void BrowseForFont();
    virtual void BrowseForOpaque() {}

    COLORREF m_Color = RGB(255, 0, 0);
    QFont m_Font;
    CTreeOptionsEdit* m_pEdit = nullptr;
    CTreeOptionsCombo* m_pCombo = nullptr;
    CMultiLineEditFrameWnd* m_pFrameWnd = nullptr;

    // The button's click, by the kind of the selected item.
    void OnClicked();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

class CTreeOptionsDateCtrl : public QDateEdit, public TreeOptionsEditorLink
{
    Q_OBJECT
public:
    CTreeOptionsDateCtrl();
    // The value text of a date: the user's short date form.
    virtual QString GetDisplayText(const QDate& date) const;
    virtual DWORD GetWindowStyle() const { return WS_CHILD | WS_VISIBLE; }
    // True for the control's drop-down calendar or a window inside it.
    virtual bool IsRelatedWnd(const QWidget* window) const;

    QDate m_Date;

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class CTreeOptionsIPAddressCtrl : public QWidget, public TreeOptionsEditorLink
{
    Q_OBJECT
public:
    CTreeOptionsIPAddressCtrl();
    // "%d.%d.%d.%d" of the address, highest byte first.
    virtual QString GetDisplayText(std::uint32_t address) const;
    virtual DWORD GetWindowStyle() const { return WS_CHILD | WS_VISIBLE; }
    virtual bool IsRelatedWnd(const QWidget* window) const;

    void SetAddress(std::uint32_t address);
    // The number of filled fields, and the address they make.
    int GetAddress(std::uint32_t& address) const;
    QLineEdit* Field(int index) const { return m_fields[index]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_fields[4];
};

// The file dialog of a path item: our own (non-native) dialog, alike on every desktop.
class CTreeOptionsFileDialog : public QFileDialog
{
    Q_OBJECT
public:
    CTreeOptionsFileDialog(const QString& title, const QString& initialPath, const QString& mfcFilter,
                           QWidget* parent);
};

// The pop-up frame of a multi-line value: a frameless tool window with its editor.
class CMultiLineEditFrameWnd : public QWidget
{
    Q_OBJECT
public:
    explicit CMultiLineEditFrameWnd(QWidget* owner);
    QPlainTextEdit* Editor() const { return m_editor; }
    // The text with Windows line ends ("\r\n"), as the item keeps it.
    QString Text() const;
    void SetText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    QPlainTextEdit* m_editor;
};

// "All Files|*.*||" to Qt's ";;"-separated "All Files (*.*)".
QString QtFileFilterFromMfc(const QString& mfcFilter);
