#pragma once
// The small dialogs of the layers: the name of a layer (or of an object or group),
// the current layer, the layer to remove and which layers show. The image view's
// Layer menu and the layer pane open them over the active image's layer set.

#include "measure/panes/MsmFiles.h"
#include "ui/Dialog.h"

#include <QString>

#include <vector>

class CLayer;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
struct LayerSet;

// A layer's name as shown: its own, else its display name.
QString LayerShownName(const CLayer* layer);

class CLayerNameDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 473;
    static constexpr int kEditId = 1412;
    static constexpr int kGroupId = 1141;
    static constexpr int kMaxChars = 62;

    enum Mode
    {
        ModePlainName = 0,
        ModeLayerName = 1,
    };

    CLayerNameDlg(int mode, CLayer* layer, QWidget* parent = nullptr);

    // The text: what the caller puts in before a plain-name run, what was entered
    // (at most 62 characters) after OK.
    QString text;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    int m_mode;
    CLayer* m_layer;
    QGroupBox* m_group;
    QLineEdit* m_edit;
};

// Shared by the two dialogs that choose one entry of a combo box.
class CLayerChoiceDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kComboId = 1143;
    // The chosen entry after OK.
    int selectedIndex = -1;

protected:
    CLayerChoiceDlg(LayerSet* set, const QString& templateName, QWidget* parent);
    void OnInitDialog() override;
    void OnOK() override;
    virtual void FillEntries() = 0;

    LayerSet* m_set;
    QComboBox* m_combo;

private:
    QString m_templateName;
};

// The background entry, then every layer; starts at the current layer (the
// background entry when there is none). Result(): the chosen layer, -1 for none.
class CLayerCurrentDlg : public CLayerChoiceDlg
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 538;
    explicit CLayerCurrentDlg(LayerSet* set, QWidget* parent = nullptr);
    int Result() const { return selectedIndex - 1; }

protected:
    void FillEntries() override;
};

// Every layer, the first one chosen. Result(): the layer to remove.
class CLayerDeleteDlg : public CLayerChoiceDlg
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 537;
    explicit CLayerDeleteDlg(LayerSet* set, QWidget* parent = nullptr);
    int Result() const { return selectedIndex; }

protected:
    void FillEntries() override;
};

// Show/hide: a row per layer with its number, a check box and its name. The boxes
// are copies until OK; the current layer's box does not change.
class CLayerManageDlg : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 539;
    static constexpr int kListId = 1136;

    explicit CLayerManageDlg(LayerSet* set, QWidget* parent = nullptr);

    QTreeWidget* List() const { return m_list; }
    const std::vector<bool>& Flags() const { return m_flags; }
    // Flips the copied flag of a row unless it is the current layer's.
    void FlipRow(int row);

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void OnItemClicked(QTreeWidgetItem* item, int column, bool doubleClick);
    void ShowFlag(int row);

    LayerSet* m_set;
    QTreeWidget* m_list;
    std::vector<bool> m_flags;
};

// Asks for a name and adds a layer of it to the active set, making it current.
void NewLayerDialog(QWidget* parent);
// Asks for a new name of a layer; false for Cancel or no such layer.
bool LayerSetRenameLayerDialog(LayerSet* set, QWidget* parent, int index);

// The image view's Layer menu: New, Rename, Remove, Show/Hide, Current, Import and
// Export on the view's layer set, over the main frame. Import and Export ask for
// their file through `msmFiles`.
void RunLayerMenuCommand(LayerSet* set, QWidget* frame, unsigned id, const MsmFileChooser& msmFiles = {});
