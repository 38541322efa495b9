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
