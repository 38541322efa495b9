#pragma once
// A tree whose items are options: groups with an icon, check boxes, radio buttons,
// and items that carry a value after their label ("Gain: 5"). Selecting a value
// item opens its editor over the row; the editor's value goes back into the item
// when the edit ends (another selection, scrolling, the focus leaving the edit).
// The tree tells its parent about user changes with WM_USER+800.

#include "platform/PostedMessage.h"
#include "platform/WinTypes.h"

#include <QDate>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <memory>
#include <typeinfo>
#include <vector>

class CMultiLineEditFrameWnd;
class CTreeOptionsBrowseButton;
class CTreeOptionsCombo;
class CTreeOptionsCtrl;
class CTreeOptionsDateCtrl;
class CTreeOptionsEdit;
class CTreeOptionsIPAddressCtrl;
class CTreeOptionsSpinCtrl;
class TreeOptionsDelegate;

// The class of an editor, kept in an item so that the tree can create an editor
// of exactly that class (or an owner's subclass of it) when the item is edited.
class TreeEditorClass
{
public:
    TreeEditorClass() = default;
    template <class T>
    static TreeEditorClass Of()
    {
        return TreeEditorClass(&typeid(T), []() -> QWidget* { return new T; });
    }

    explicit operator bool() const { return m_create != nullptr; }
    // A new editor object, without a window position yet; null for no class.
    QWidget* CreateObject() const { return m_create ? m_create() : nullptr; }
    bool operator==(const TreeEditorClass& other) const
    {
        return m_type == other.m_type || (m_type && other.m_type && *m_type == *other.m_type);
    }

private:
    TreeEditorClass(const std::type_info* type, QWidget* (*create)()) : m_type(type), m_create(create) {}
    const std::type_info* m_type = nullptr;
    QWidget* (*m_create)() = nullptr;
};

// How an item reacts to clicks, how it is drawn and what its browse button does.
enum TreeOptionKind : std::int32_t {
    kTreeOptionNone = 0,
    kTreeOptionGroup = 1,
    kTreeOptionSpinValue = 2,
    kTreeOptionFileValue = 3,
    kTreeOptionFolderValue = 4,
    kTreeOptionColour = 5,
    kTreeOptionFont = 6,
    kTreeOptionCheckBox = 7,
    kTreeOptionRadioButton = 8,
    kTreeOptionEditorValue = 9,
    kTreeOptionNumericValue = 10,
    kTreeOptionOwnBrowseValue = 13,
};

// What the tree keeps beside an item that has a role.
struct TreeOptionItem
{
    TreeEditorClass editorClass;
    TreeEditorClass secondaryClass; // a spin control or a browse button
    std::int32_t kind = kTreeOptionNone;
    std::int32_t userData = 0;
    COLORREF colour = RGB(255, 0, 0);
    QFont font;
    bool fontSet = false;
    QDate date;
    std::uint32_t ipAddress = 0; // first number of the dotted form in the high byte
    BYTE swatch = 1;
    BYTE enabled = 1;
    BYTE checked = 0;
    BYTE partial = 0;
    QString fullText; // the complete value of a multi-line editor
};

// What WM_USER+800 points to.
struct TreeOptionsNotify
{
    QWidget* window = nullptr;
    int controlId = 0;
    UINT code = 0; // 0: a check box or radio button changed; 0x300: an edit's text changed
    QTreeWidgetItem* item = nullptr;
};

constexpr UINT kTreeNotifyEditChange = 0x300;

// Hit-test flags.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMINDENT = 0x0008;
constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;

class CTreeOptionsCtrl : public MessageReceiver<QTreeWidget>
{
    Q_OBJECT
public:
    explicit CTreeOptionsCtrl(QWidget* parent = nullptr);
    ~CTreeOptionsCtrl() override;

    // The icons items refer to by index; without them no icon cell is drawn.
    void SetImageList(std::vector<QIcon> icons, QSize iconSize = QSize(16, 16));
    bool HasImageList() const { return !m_images.empty(); }

    // Building: each appends a new last child of the parent (null: a root item).
    QTreeWidgetItem* InsertItem(const QString& text, QTreeWidgetItem* parent, int image = 0);
    QTreeWidgetItem* InsertGroup(const QString& text, int image, QTreeWidgetItem* parent);
    QTreeWidgetItem* InsertCheckBox(const QString& text, QTreeWidgetItem* parent, bool checked = false,
                                    std::int32_t userData = 0);
    QTreeWidgetItem* InsertRadioButton(const QString& text, QTreeWidgetItem* parent, bool selected = false);
    bool SetItemEditor(QTreeWidgetItem* item, TreeEditorClass editorClass);
    bool SetItemNumEditor(QTreeWidgetItem* item, TreeEditorClass editorClass);
    bool SetItemSpinEditor(QTreeWidgetItem* item, TreeEditorClass spinClass);

    // The record of an item, null when the item has no role.
    TreeOptionItem* GetItemData(QTreeWidgetItem* item) const;

    // Values: each stores the value and rewrites the item's value text.
    QString GetItemValueText(QTreeWidgetItem* item) const;
    void SetItemValueText(QTreeWidgetItem* item, const QString& value);
    void SetItemColour(QTreeWidgetItem* item, COLORREF colour);
    COLORREF GetItemColour(QTreeWidgetItem* item) const;
    void SetItemFontValue(QTreeWidgetItem* item, const QFont& font);
    void SetItemDate(QTreeWidgetItem* item, const QDate& date);
    void SetItemIPAddress(QTreeWidgetItem* item, std::uint32_t address);

    // Settings.
    void SetToggleOverIconOnly(bool on) { m_iconOnlyToggle = on; }
    bool GetToggleOverIconOnly() const { return m_iconOnlyToggle; }
    void SetAutoFocus(bool on) { m_autoFocus = on; }
    bool GetAutoFocus() const { return m_autoFocus; }
    void SetTextSeparator(const QString& separator) { m_separator = separator; }
    QString GetTextSeparator() const { return m_separator; }
    void SetFlatRadioGlyphs(bool on) { m_flatRadio = on; }
    void SetFlatCheckGlyphs(bool on) { m_flatCheck = on; }
    void SetThemedGlyphs(bool on) { m_themedGlyphs = on; }
    bool ThemedGlyphs() const { return m_themedGlyphs; }

    virtual void ClearAllItems();
    virtual bool CheckItem(QTreeWidgetItem* item, bool checked);
    virtual bool IsItemChecked(QTreeWidgetItem* item, bool& checked) const;
    virtual bool SelectRadioItem(QTreeWidgetItem* item);
    virtual bool SelectRadioByIndex(QTreeWidgetItem* group, int index);
    virtual bool IsRadioSelected(QTreeWidgetItem* item, bool& selected) const;
    // The first selected radio button of the group: (index, item), or (-1, null).
    virtual bool GetRadioSelection(QTreeWidgetItem* group, int& index, QTreeWidgetItem*& item) const;
    virtual void EnableGroupChildren(QTreeWidgetItem* group, bool enable);
    virtual bool EnableCheckItem(QTreeWidgetItem* item, bool enable);
    virtual bool EnableRadioItem(QTreeWidgetItem* item, bool enable);
    virtual bool IsRadioEnabled(QTreeWidgetItem* item, bool& enabled) const;
    virtual bool IsCheckEnabled(QTreeWidgetItem* item, bool& enabled) const;
    virtual QTreeWidgetItem* DuplicateItem(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                           QTreeWidgetItem* insertAfter = nullptr);
    virtual QTreeWidgetItem* DuplicateBranch(QTreeWidgetItem* item, QTreeWidgetItem* newParent,
                                             QTreeWidgetItem* insertAfter = nullptr);
    virtual void EndEdit();
    virtual void CloseEditors();
    virtual void StripItemValue(QTreeWidgetItem* item);
    virtual void OpenEditors(QTreeWidgetItem* item);
    virtual void OpenSpinControl(const TreeEditorClass& spinClass, const QRect& row, const QRect& text,
                                 const QRect& editor);
    virtual void OpenBrowseButton(const TreeEditorClass& buttonClass, const QRect& row, const QRect& text);
    virtual void CommitEditorValue(QTreeWidgetItem* item);
    virtual bool SetCheckFlag(QTreeWidgetItem* item, bool checked);
    virtual bool ToggleCheckItem(QTreeWidgetItem* item, bool currentState);
    virtual bool SetPartialFlag(QTreeWidgetItem* item, bool partial);
    virtual bool GetRadioPartialFlag(QTreeWidgetItem* item, bool& partial) const;
    virtual void DeleteItemsFrom(QTreeWidgetItem* item);
    // The icon cell of a row, found by hit-testing along the row one pixel below
    // its top; false when there is none.
    virtual bool FindIconCell(int rowLeft, int rowRight, int y, int& left, int& right) const;
    virtual QRect CenterGlyphRect(QRect rect, QSize size) const;
    virtual QRect Center16InRect(const QRect& rect) const;
    virtual void CheckFocusLeaving(QWidget* newFocus);

    // Hit-testing in viewport coordinates: TVHT_ flags and the item hit.
    UINT HitTest(const QPoint& point, QTreeWidgetItem** item = nullptr) const;
    // The item's row (full width) and its text rectangle, in viewport coordinates.
    QRect ItemRowRect(QTreeWidgetItem* item) const;
    QRect ItemTextRect(QTreeWidgetItem* item) const;

    // The open editors (null when absent) and the item being edited.
    QTreeWidgetItem* ItemBeingEdited() const { return m_editItem; }
    CTreeOptionsCombo* ComboEditor() const;
    CTreeOptionsEdit* EditEditor() const;
    CMultiLineEditFrameWnd* MultiLineFrame() const;
    CTreeOptionsSpinCtrl* SpinEditor() const;
    CTreeOptionsBrowseButton* BrowseEditor() const;
    CTreeOptionsDateCtrl* DateEditor() const;
    CTreeOptionsIPAddressCtrl* IPAddressEditor() const;
    const QFont& EditorFont() const { return m_editorFont; }
    // True when the window is the tree, one of its editors or a window inside one.
    bool BelongsToEdit(const QWidget* window) const;

    // Sends WM_USER+800 to the parent.
    void NotifyOptionChange(UINT code, QTreeWidgetItem* item);
    // The editors' focus rules end the edit through here.
    void OnEditorFocusLost(QWidget* editor, QWidget* newFocus);

    // The measured glyph sizes (empty until first drawn).
    QSize CheckGlyphSize() const { return m_checkGlyph; }
    QSize RadioGlyphSize() const { return m_radioGlyph; }

protected:
    LRESULT OnMessage(Message& m) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class TreeOptionsDelegate;
    TreeOptionItem* EnsureRecord(QTreeWidgetItem* item);
    TreeOptionItem* RecordOfKind(QTreeWidgetItem* item, std::int32_t kind) const;
    QTreeWidgetItem* NewItem(const QString& text, QTreeWidgetItem* parent, int image);
    void ApplyItemIcon(QTreeWidgetItem* item, int image);
    void ReactToUserToggle(QTreeWidgetItem* item);
    void OnCurrentItemChanged(QTreeWidgetItem* current);
    void CommitAndClose();
    void FocusOpenEditor();
    void DestroyEditor(QWidget* editor);
    void ForgetItem(QTreeWidgetItem* item);
    void MeasureGlyphs();

    // Members in the order the control has always kept them.
    QSize m_checkGlyph;
    QSize m_radioGlyph;
    QPointer<CTreeOptionsCombo> m_combo;
    QPointer<CTreeOptionsEdit> m_edit;
    QPointer<CMultiLineEditFrameWnd> m_multiLine;
    QPointer<CTreeOptionsSpinCtrl> m_spin;
    QPointer<CTreeOptionsBrowseButton> m_browse;
    QPointer<CTreeOptionsDateCtrl> m_date;
    QPointer<CTreeOptionsIPAddressCtrl> m_ip;
    QTreeWidgetItem* m_editItem = nullptr;
    bool m_iconOnlyToggle = true;
    bool m_autoFocus = false;
    QFont m_editorFont;
    QString m_separator = QStringLiteral(": ");
    bool m_deleting = false;
    bool m_flatRadio = false;
    bool m_flatCheck = false;
    bool m_themedGlyphs = true;

    std::vector<QIcon> m_images;
    bool m_opening = false;
    bool m_ending = false;
    bool m_spaceHandled = false;
    friend class TreeOptionsItemNode;
};
