#pragma once
// The line profile dialog: one modeless window for the whole program that shows
// the red, green, blue and brightness values along the selected line of an image
// view in the profile graph, with a toolbar to zoom the graph, copy, capture or
// save its picture, export the values and switch its statistics band. Closing it
// only hides it; the views bind it to themselves and ask it to refresh.

#include "imaging/ProfileSample.h"
#include "imageui/commands/ImageCommands.h"
#include "imageui/dialogs/Graph.h"
#include "imageui/profile/ProfileExport.h"
#include "platform/PostedMessage.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "ui/ResizableDialog.h"

#include <QPointer>
#include <QToolBar>

#include <functional>
#include <vector>

class CScopeView;
class QAction;

// The dialog's toolbar (resource 323): its buttons in the table's order, each
// with the tooltip of its command.
class CProfileDlgToolBar : public QToolBar
{
public:
    explicit CProfileDlgToolBar(QWidget* parent = nullptr);
    // Makes the buttons of the table; false when the table cannot be read.
    bool Load();
    QAction* Button(UINT id) const;
    // The tooltip of a button: the zoom buttons' axis in front of their text.
    static QString TooltipText(UINT id);
};

class CProfileDlg : public MessageReceiver<CResizableDialog>
{
public:
    enum
    {
        IDD = 193,
        kGraphId = 1418,
        kToolbarResource = 323,
    };

    explicit CProfileDlg(QWidget* parent = nullptr);
    ~CProfileDlg() override;

    // Takes the samples of the bound view's line into the graph.
    void UpdateProfile();
    // The view whose line is shown; it lets go by itself when the view goes. The
    // profile follows the pixels of the view's document, whoever changed them.
    void SetView(CScopeView* view);
    CScopeView* View() const;
    bool TipPending() const { return m_tipPending; }

    IGraph* Graph() const { return m_graph; }
    CGraphImpl* GraphWidget() const { return m_graph; }
    CProfileDlgToolBar* ToolBar() const { return m_toolBar; }
    // Enables the buttons by the graph's state.
    void UpdateToolBarStates();
    // The toolbar's commands.
    void RunCommand(UINT id);

    // What the commands ask of the user and the desktop; tests put their own.
    struct Prompts
    {
        // The text file to write; empty on Cancel.
        std::function<QString(QWidget* parent)> textFile;
        // The columns of a colour profile's text export; false on Cancel.
        std::function<bool(QWidget* parent, ProfileColumns& columns)> channels;
        // The graph's background colour; false on Cancel.
        std::function<bool(QWidget* parent, COLORREF& color)> color;
        // Hands the written workbook to the spreadsheet application.
        std::function<DesktopOpenResult(const QString& path)> openWorkbook;
    };
    Prompts& UserPrompts() { return m_prompts; }

    LRESULT OnMessage(Message& m) override;

protected:
    void OnInitDialog() override;
    void OnCancel() override;

private:
    // The picture of the graph as it shows; null when it cannot be had.
    PackedDib* GrabGraph() const;
    void Copy();
    void Capture();
    void ExportText();
    void ExportWorkbook();
    void ChooseBackground();
    void ToggleStatistics();

    bool m_tipPending = true;
    CGraphImpl* m_graph = nullptr;
    CGraph m_holder;
    QPointer<CScopeView> m_view;
    std::vector<QMetaObject::Connection> m_documentLinks;
    CProfileDlgToolBar* m_toolBar = nullptr;
    Prompts m_prompts;
};

// Shows the one profile dialog, making it on first use.
void ShowProfileDialog();
// The dialog, or null before the first Profile command.
CProfileDlg* ProfileDialog();
// Refreshes the dialog when it is visible and shows this view.
void RefreshProfileDialog(CScopeView* view);
// The same when, besides, the view's selection is a profile line.
void RefreshProfileIfShown(CScopeView* view);
// Hooks the dialog into the Profile command of the table and the views (start-up).
void InstallProfileDialog(ImageCommandTable& table);
