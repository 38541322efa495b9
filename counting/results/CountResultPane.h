#pragma once
// The count result pane: the result list beside its upright toolbar, which starts
// automatic counting, toggles the attached view's split mode and count region,
// switches the list between objects and categories, exports it and opens the
// global count settings.

#include <QWidget>

#include <functional>

class CMFCListCtrlCountResult;
class QAction;
class QToolBar;
struct CountGlobals;

class CCountResultPane : public QWidget
{
public:
    // The list and the settings dialog show and change `counting`, the run's counting
    // options, which outlive the pane.
    CCountResultPane(CountGlobals& counting, QWidget* parent);
    ~CCountResultPane() override;

    CMFCListCtrlCountResult* List() const { return m_list; }
    QToolBar* ToolBar() const { return m_toolBar; }
    bool PerObject() const { return m_perObject; }
    // The toolbar's button of a command; null when it has none.
    QAction* Button(unsigned id) const;

    // The toolbar's commands.
    void RunCommand(unsigned id);
    // Brings the buttons' enabled and pressed states up to date.
    void UpdateButtons();
    // Switches between one row per object and one per category.
    void SwitchMode(bool perObject);
    // ID_COUNT_SETTINGS: the settings dialog, then its settings applied.
    void OnSettings();
    // When set, runs in place of the global settings dialog (tests); true for OK.
    static std::function<bool(QWidget* parent)>& GlobalSettingsDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void AdjustLayout();

    CountGlobals& m_counting;
    bool m_perObject = true;
    CMFCListCtrlCountResult* m_list;
    QToolBar* m_toolBar;
};

// The one pane of the main window; null while there is none.
CCountResultPane* CountResultPane();
