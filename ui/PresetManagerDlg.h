#pragma once
// The window of the preset managers that edit a copy of a stored list and store
// it again on OK (the colour composite's and the counting dialogs' presets): the
// list (1136) and beside it Rename... (1340), Remove (1343), Import... (1334),
// Export... (1329), then Cancel and OK. The list editor keeps the list and the
// buttons in step; each kind names its presets, reads and writes its files and
// stores its list.

#include "ui/PresetListEditor.h"
#include "ui/ResizableDialog.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QTreeWidget;

class CPresetManagerDlg : public CResizableDialog, public PresetManagerIds, protected PresetListSource
{
    Q_OBJECT
public:
    QTreeWidget* List() const { return m_list; }
    void SelectRow(int row);

    void OnRename();
    void OnRemove();
    virtual void OnImport() = 0;
    virtual void OnExport() = 0;

protected:
    // Where a kind's window places its controls when it opens.
    struct Layout
    {
        QSize size;
        QRect list;
        // Rename, Remove, Import, Export, Cancel and OK.
        QRect buttons[6];
        bool allColumnsShowFocus = false;
        // Whether Import and Export follow the right edge as Rename and Remove do.
        bool anchorFileButtons = true;
        // Left free beside the name column, besides the index column and the
        // scroll bar.
        int nameMargin = 8;
    };

    // `templateName` is the dialog template the translation knows the window by.
    CPresetManagerDlg(const QString& templateName, const Layout& layout, QWidget* parent);

    void OnInitDialog() override;
    // Lists the presets anew, none selected.
    void Fill();

    // Asks for the preset's new name; nothing when the user cancels.
    virtual std::optional<QString> AskNewName(int row) = 0;

    // The save (true) or open dialog over `filter`; a name typed without an
    // ending gets `suffix`. The chosen path, or empty.
    QString RunFileDialog(bool save, const QString& filter, const QString& suffix);

private:
    QString m_templateName;
    bool m_anchorFileButtons;
    int m_nameMargin;
    QTreeWidget* m_list;
    PresetListEditor* m_editor = nullptr;
};
