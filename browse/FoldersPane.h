#pragma once
// The folders pane: the folder tree under a small toolbar with back and forward
// history and the capture folders. Selecting a folder tells the browse view to show
// it; the last folder is remembered from one run to the next.

#include "platform/CommandRouter.h"
#include "platform/WinTypes.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>

class CMFCToolBarEx;
class QAction;
class QAbstractFileIconProvider;
class QFileSystemModel;
class QTreeView;

// What the folders pane takes at start-up when its tree is made later: its
// settings and the remembered folder, already selected as far as the profile is
// concerned. The tree's model is made with the tree: it reads the file system, and
// the types and icons of what it finds, on the UI thread, which has the first
// showing of the main window to do first.
struct FoldersPaneStart
{
    bool openOnDoubleClick = true;
    QString folder; // whole and clean; empty: none is selected
    // The profile section of the program's capture folder ("Auto", "Autoastro").
    QString captureSection = QStringLiteral("Auto");
};

// Reads the pane's settings and the remembered folder as making the pane does, and
// writes the folder back as selecting it does.
FoldersPaneStart StartFoldersPane();

class CFoldersPane : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    explicit CFoldersPane(QWidget* parent = nullptr);
    // The pane of what start-up took: the folder is selected without being written
    // or announced again.
    CFoldersPane(const FoldersPaneStart& start, QWidget* parent);
    ~CFoldersPane() override;

    // The selected folder with a trailing '/'; false when none is selected.
    bool GetSelectedFolder(QString& folder) const;
    // Selects the folder in the tree (expanding it); false when it is not a folder.
    bool SelectFolder(const QString& folder);
    void UpdateTreeColors();

    void OnBack();
    void OnForward();
    void OnCaptureFolder();
    void OnExploreCaptureFolder();
    void OnExploreRecordFolder();
    // Enables the toolbar's buttons and sets their tooltips.
    void UpdateToolBar();

    const std::deque<QString>& BackHistory() const { return m_backHistory; }
    const std::deque<QString>& ForwardHistory() const { return m_forwardHistory; }
    QTreeView* Tree() const { return m_tree; }
    CMFCToolBarEx* ToolBar() const { return m_toolBar; }
    QAction* Action(UINT commandId) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    // The tree, the toolbar and their connections over m_model.
    void Build(bool openOnDoubleClick);
    void BuildToolBar();
    void OnSelectionChanged();
    void OnDoubleClick();

    // The model's icons and types: folders only. The model does not own it; it asks
    // nothing of it as it is destroyed with the pane's children, after this.
    std::unique_ptr<QAbstractFileIconProvider> m_iconProvider;
    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    CMFCToolBarEx* m_toolBar = nullptr;
    std::deque<QString> m_backHistory;
    std::deque<QString> m_forwardHistory;
    int m_styleListener = -1;
    bool m_quietSelection = false;
    QString m_captureSection = QStringLiteral("Auto");
};

// The folders pane; null when there is none. A pane still waiting to be first shown
// is made by the maker the main window installs.
CFoldersPane* CurrentFoldersPane();

// The capture library's video record folder; empty when there is none.
QString RecordFolder();
// The maker of the main window's folders pane (kept with its browse windows).
void SetFoldersPaneMaker(std::function<void()> make);
std::function<void()> FoldersPaneMaker();
