#pragma once
// Which view the panes follow: the activation of an image or live view moves the
// undo pane, the layers, the count list, the profile dialog, the zoom box and an
// open manual count dialog to it; the histogram pane and the line profile follow
// its changes; the status bar describes its image. The view owns one.

#include "view/StatusPaneTexts.h"
#include "view/ViewCollaborator.h"

class CHistogramPane;

class ViewPanes : private ViewCollaborator
{
public:
    explicit ViewPanes(CScopeView& view);

    // The status-bar panes of the image and of the live window.
    void RegisterStatusPanes();
    // The texts of the status-bar panes that describe the image (all empty without
    // one), in the current unit, decimals and decimal separator.
    ViewStatusTexts StatusTexts() const;

    // The MDI child of the view became active: the panes, the zoom box, the tools
    // and an open manual count dialog follow the activated view.
    void OnActivateView(bool activate, CScopeView* activated, CScopeView* deactivated);
    // Asks the owner of the histogram pane to fill it from this view (`show`) or
    // to clear it: the owner answers with FillHistogramPane.
    void UpdateHistogramPane(bool show);
    // Fills the pane from the image (or attaches it to the camera of a camera-SDK
    // source); `show` false clears or detaches it.
    void FillHistogramPane(CHistogramPane& pane, bool show);
    // The main toolbar's zoom box shows this view's zoom.
    void ShowZoom();
    // The line-profile dialog redraws when it shows this view.
    void RefreshLineProfile();
    // A change of the measurements reached through the application: code 8 (the
    // current layer) ends the mode that no longer fits; codes 6 and 8 refresh the
    // line profile.
    void OnMeasureChange(int code);
    // The last change code OnMeasureChange was given, -1 for none.
    int LastMeasureChange() const { return m_lastMeasureChange; }

private:
    // A manual count dialog open on another view comes to this one.
    void TakeOverManualCountDialog();

    int m_lastMeasureChange = -1;
};
