#pragma once
// Window > Windows...: the open child windows in a list, with buttons to activate,
// save, close, cascade, tile and minimise the chosen ones.

#include "ui/Dialog.h"

class QListWidget;
class CMdiTabGroups;
class QMdiSubWindow;

class CMFCWindowsManagerDialogEx : public CDialog
{
    Q_OBJECT
public:
    // Control ids of the dialog.
    static constexpr int kLabelId = 0xFFFF;
    static constexpr int kListId = 16919;
    static constexpr int kActivateId = 16920;
    static constexpr int kSaveId = 16921;
    static constexpr int kCloseId = 16922;
    static constexpr int kTileHorizontallyId = 16924;
    static constexpr int kMinimizeId = 16925;
    static constexpr int kCascadeId = 16926;
    static constexpr int kTileVerticallyId = 16928;

    explicit CMFCWindowsManagerDialogEx(CMdiTabGroups* workspace, QWidget* parent = nullptr);

    QListWidget* List() const { return m_list; }

protected:
    // Fills the list and, in any language but English, puts the translated texts on
    // the title and the controls (each only when its text is not empty).
    void OnInitDialog() override;

private:
    QList<QMdiSubWindow*> Selected() const;
    void Activate();
    void SaveSelected();
    void CloseSelected();
    void MinimizeSelected();
    void Refill();

    CMdiTabGroups* m_area;
    QListWidget* m_list;
};
