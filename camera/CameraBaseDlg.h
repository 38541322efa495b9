#pragma once
// The base of every camera group: a modeless child dialog embedded in a group of
// the camera pane. It reads the pane's camera state through nine pointers, keeps
// its listed controls fitted to the pane's width, and takes the pane's calls that
// drive every group alike. It never closes itself: Return and Escape do nothing.

#include "camera/CameraState.h"
#include "ui/ThemedControls.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class CCameraPane;

struct CameraLayoutItem
{
    int controlId = 0;
    int anchor = 0;
    QRect rect; // the control's rectangle at initialisation; empty until then
};

struct CameraLayoutPair
{
    int controlId;
    int anchor;
};

class CCameraBaseDlg : public CVisualManagerDialog
{
    Q_OBJECT
public:
    explicit CCameraBaseDlg(const CameraState& state);

    // The template the pane creates the window from, and its name for translation.
    virtual int TemplateId() const = 0;
    virtual QString TemplateName() const = 0;
    // Makes the dialog's controls, each named by its control id; the pane calls it
    // right before initialisation.
    virtual void CreateControls() {}

    // Once, right after the window was made: themes the children, translates the
    // dialog by its template name, records the rectangles and sets up from the camera.
    virtual void InitCameraDialog(const QString& templateName);
    // At every attach, before any group's set-up.
    virtual void OnCameraDetach() {}
    // Reads ranges, values and enables from the attached camera, or disables the
    // dialog when there is none.
    virtual void SetupFromCamera() {}
    // A change or event of the capture busy bits.
    virtual void OnCaptureStateChanged(int /*on*/, std::uint32_t /*bits*/) {}
    // Re-reads the values; non-zero also returns to the default mode where there is one.
    virtual void ReloadValues(int /*resetMode*/) {}
    // The dialog's group may have been collapsed or expanded.
    virtual void OnGroupVisibilityChanged() {}
    // Gives each text its rows once a text came after initialisation (a note set
    // over its translation): the controls beneath move down and the group grows.
    void FitLongTexts();
    // Moves the listed controls by their anchors (the width changed).
    virtual void RelayoutControls();

    void AddLayoutItems(const CameraLayoutPair* pairs, int count);
    void AddLayoutItems(std::initializer_list<CameraLayoutPair> pairs);
    // The first entry of the control, or an all-zero entry.
    CameraLayoutItem FindLayoutItem(int controlId) const;
    const std::vector<CameraLayoutItem>& LayoutItems() const { return m_layout; }
    // Gives every entry of the control a new rectangle (RelayoutControls applies it).
    void SetLayoutRect(int controlId, const QRect& rect);

    void SetPane(CCameraPane* pane) { m_pane = pane; }
    CCameraPane* Pane() const { return m_pane; }
    bool IsInitialised() const { return m_initialised; }
    const CameraState& State() const { return m_state; }

    // The colour the camera groups are filled with.
    static QColor BackgroundColor();

    // Return and Escape close nothing.
    void accept() override {}
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const CameraState m_state;
    bool m_initialised = false;
    QRect m_initialRect;
    int m_width = 0;
    std::vector<CameraLayoutItem> m_layout;
    CCameraPane* m_pane = nullptr;
};
