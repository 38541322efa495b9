#pragma once
// The folders pane: the folder tree under a small toolbar with back and forward
// history and the capture folders. Selecting a folder tells the browse view to show
// it; the last folder is remembered from one run to the next.

#include "platform/CommandRouter.h"
#include "platform/WinTypes.h"

#include <QString>
#include <QWidget>

#include <deque>

class CMFCToolBarEx;
class QAction;
class QFileSystemModel;
class QTreeView;

class CFoldersPane : public QWidget, public CommandTarget
{
    Q_OBJECT
public:
    explicit CFoldersPane(QWidget* parent = nullptr);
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
    void BuildToolBar();
    void OnSelectionChanged();
    void OnDoubleClick();

    QFileSystemModel* m_model = nullptr;
    QTreeView* m_tree = nullptr;
    CMFCToolBarEx* m_toolBar = nullptr;
    std::deque<QString> m_backHistory;
    std::deque<QString> m_forwardHistory;
    int m_styleListener = -1;
};

// The folders pane while it exists; null otherwise.
CFoldersPane* CurrentFoldersPane();
