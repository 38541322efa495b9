#pragma once
// A property grid: top-level groups that expand and collapse, and under them items
// with a name cell and a value cell. Each item keeps its value as plain data (a
// QVariant, or a colour or font record in the subclasses), a 32-bit data word for
// its owner, optional options for a drop-down list and an optional spin range.
//
// Editing follows the usual grid: a click into a value cell begins in-place editing
// of that item (a line edit, a spin box, a drop-down list, or a button for items
// that open a dialog); Enter or leaving the item ends it, the edited text goes back
// into the value, and a changed value reaches the grid's owner through
// propertyChanged. Subclasses change the editors and the drawing through the
// virtual operations, so the value logic can be tested without a window.

#include "platform/WinTypes.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QVariant>

#include <vector>

class CMFCPropertyGridCtrl;
class QComboBox;
class QLineEdit;
class QPainter;
class QToolButton;

class CMFCPropertyGridProperty
{
public:
    // A group item.
    explicit CMFCPropertyGridProperty(const QString& groupName, DWORD data = 0);
    // A value item.
    CMFCPropertyGridProperty(const QString& name, const QVariant& value, const QString& description = QString(),
                             DWORD data = 0);
    virtual ~CMFCPropertyGridProperty();
    CMFCPropertyGridProperty(const CMFCPropertyGridProperty&) = delete;
    CMFCPropertyGridProperty& operator=(const CMFCPropertyGridProperty&) = delete;

    bool IsGroup() const { return m_group; }
    QString GetName() const { return m_name; }
    void SetName(const QString& name);
    QString GetDescription() const { return m_description; }
    DWORD GetData() const { return m_data; }
    void SetData(DWORD data) { m_data = data; }

    const QVariant& GetValue() const { return m_value; }
    // A value of another type than the one held is ignored (an item keeps the type
    // it was made with); an invalid value is taken by an item without one.
    virtual void SetValue(const QVariant& value);

    // Sub-items (owned).
    bool AddSubItem(CMFCPropertyGridProperty* item);
    int GetSubItemsCount() const { return int(m_children.size()); }
    CMFCPropertyGridProperty* GetSubItem(int index) const;
    // Removes (and with `destroy` deletes) a direct sub-item; the pointer is
    // cleared when deleted.
    bool RemoveSubItem(CMFCPropertyGridProperty*& item, bool destroy = true);
    void RemoveAllSubItems();
    CMFCPropertyGridProperty* GetParent() const { return m_parent; }
    void Expand(bool expand = true);
    bool IsExpanded() const { return m_expanded; }

    // The drop-down options.
    bool AddOption(const QString& option, bool noDuplicates = true);
    void RemoveAllOptions();
    int GetOptionCount() const { return int(m_options.size()); }
    QString GetOption(int index) const;
    // Whether the value can be typed (default yes).
    void AllowEdit(bool allow = true) { m_allowEdit = allow; }
    bool IsAllowEdit() const { return m_allowEdit; }
    // An integer item edited with a spin box within [min, max].
    void EnableSpinControl(bool enable = true, int min = 0, int max = 0);
    bool HasSpinControl() const { return m_spin; }
    int SpinMin() const { return m_spinMin; }
    int SpinMax() const { return m_spinMax; }

    CMFCPropertyGridCtrl* GetOwnerList() const { return m_pWndList; }
    QTreeWidgetItem* TreeItem() const { return m_item; }
    // The value cell in the grid's viewport (empty outside a shown grid).
    QRect ValueRect() const;
    // Repaints the item's row.
    void Redraw();

    // In-place editing: the line edit (or spin box) and the drop-down, while they
    // exist.
    bool IsInPlaceEditing() const { return m_inPlaceEditing; }
    QWidget* InPlaceEdit() const { return m_pWndInPlace; }
    QComboBox* Combo() const;
    QToolButton* Button() const;

    // --- What subclasses change ------------------------------------------------
    // The text of the value cell.
    virtual QString FormatProperty() const;
    // A button in the value cell while edited (dialog items; lists show their
    // drop-down instead).
    virtual bool HasButton() const;
    virtual void OnClickButton(const QPoint& point);
    // Draws the value cell.
    virtual void OnDrawValue(QPainter* painter, const QRect& rect) const;
    // Begins in-place editing: creates the editors; false when the item takes none.
    virtual bool OnEdit(const QPoint* point);
    // Reads the editor back into the value; a changed value is reported to the grid.
    virtual bool OnUpdateValue();
    // A drop-down option was picked.
    virtual void OnSelectCombo();
    virtual QWidget* CreateInPlaceEdit(QWidget* parent, const QRect& rect);
    virtual QComboBox* CreateCombo(QWidget* parent, const QRect& rect);
    // Ends in-place editing and destroys the editors.
    virtual void OnEndEdit();

protected:
    // Parses edited text into a value of the held type; false when it does not parse.
    virtual bool TextToVar(const QString& text);
    // The text the in-place edit holds.
    QString InPlaceText() const;
    void SetInPlaceText(const QString& text);

    QVariant m_value;
    QStringList m_options;

private:
    friend class CMFCPropertyGridCtrl;
    void Attach(CMFCPropertyGridCtrl* grid, QTreeWidgetItem* parentItem);
    void Detach();

    QString m_name;
    QString m_description;
    DWORD m_data = 0;
    bool m_group = false;
    bool m_expanded = true;
    bool m_allowEdit = true;
    bool m_spin = false;
    int m_spinMin = 0;
    int m_spinMax = 0;
    bool m_inPlaceEditing = false;
    CMFCPropertyGridProperty* m_parent = nullptr;
    std::vector<CMFCPropertyGridProperty*> m_children;
    CMFCPropertyGridCtrl* m_pWndList = nullptr;
    QTreeWidgetItem* m_item = nullptr;
    QPointer<QWidget> m_pWndInPlace;
    // Kept as widgets so that this header needs no combo or button class.
    QPointer<QWidget> m_pWndCombo;
    QPointer<QWidget> m_pButton;
};

// The colours a grid draws with; invalid ones take the palette's.
struct PropertyGridColors
{
    QColor background;
    QColor text;
    QColor groupBackground;
    QColor groupText;
    QColor descriptionBackground;
    QColor descriptionText;
    QColor line;
};

class CMFCPropertyGridCtrl : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CMFCPropertyGridCtrl(QWidget* parent = nullptr);
    ~CMFCPropertyGridCtrl() override;

    // Top-level items (owned); returns the index.
    int AddProperty(CMFCPropertyGridProperty* property);
    int GetPropertyCount() const { return int(m_properties.size()); }
    CMFCPropertyGridProperty* GetProperty(int index) const;
    void RemoveAll();
    // The item of a tree row, or null.
    CMFCPropertyGridProperty* PropertyOf(const QTreeWidgetItem* item) const;

    // The item whose value is being edited, or null; begins and ends editing.
    CMFCPropertyGridProperty* GetCurSel() const { return m_editing; }
    bool EditItem(CMFCPropertyGridProperty* property, const QPoint* point = nullptr);
    // Ends the current edit, taking its value back (`apply`) or dropping it.
    bool EndEditItem(bool apply = true);
    // Drops the tree's current item and ends any edit.
    void SetCurSel(CMFCPropertyGridProperty* property);

    void SetCustomColors(const PropertyGridColors& colors);
    const PropertyGridColors& CustomColors() const { return m_colors; }
    // The grid's colours: the custom ones, else the palette's.
    QColor BackgroundColor() const;
    QColor TextColor() const;
    QColor GroupBackgroundColor() const;
    QColor GroupTextColor() const;
    QColor LineColor() const;
    QColor DescriptionBackgroundColor() const;
    QColor DescriptionTextColor() const;
    // The .NET look: the left margin of every row in the group background colour.
    void SetVSDotNetLook(bool on) { m_dotNetLook = on; viewport()->update(); }
    bool IsVSDotNetLook() const { return m_dotNetLook; }
    // The texts shown for true and false.
    void SetBoolLabels(const QString& trueText, const QString& falseText);
    QString TrueLabel() const { return m_trueLabel; }
    QString FalseLabel() const { return m_falseLabel; }
    void SetLeftColumnWidth(int width);
    int GetLeftColumnWidth() const { return columnWidth(0); }
    void EnableHeaderCtrl(bool enable, const QString& nameTitle = QString(), const QString& valueTitle = QString());
    // The description area below the rows: the current item's name and description
    // in the description colours. Off until enabled.
    void EnableDescriptionArea(bool enable = true);
    bool IsDescriptionArea() const { return m_description != nullptr; }
    QWidget* DescriptionArea() const { return m_description; }

    // Lays the rows out again after items were added or removed.
    void AdjustLayout();
    // Repaints every row (values changed in place).
    void RedrawAll();
    // An item's value was changed by the user: tells the owner.
    virtual void OnPropertyChanged(CMFCPropertyGridProperty* property);

signals:
    // The owner's notification of a user change.
    void propertyChanged(CMFCPropertyGridProperty* property);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CMFCPropertyGridProperty;
    void PlaceEditors();
    void PlaceDescriptionArea();
    void PlaceDropDown(QWidget* container);

    std::vector<CMFCPropertyGridProperty*> m_properties;
    CMFCPropertyGridProperty* m_editing = nullptr;
    PropertyGridColors m_colors;
    bool m_dotNetLook = false;
    QString m_trueLabel = QStringLiteral("True");
    QString m_falseLabel = QStringLiteral("False");
    bool m_ending = false;
    QWidget* m_description = nullptr;
};
