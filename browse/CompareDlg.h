#pragma once
// View > Compare of an image or live window: the other open images of exactly the
// current size (and the live video when it fits) offered in a check list; one or
// three ticked lines open a compare window with the current image first.

#include "ui/ResizableDialog.h"
#include "view/OpenImageRef.h"

#include <QString>

#include <vector>

class CScopeView;
class QLabel;
class QListWidget;
class QPushButton;

// One line of the dialog's list.
struct CompareChoice
{
    CScopeView* view = nullptr;
    QString fileName;   // the file-name part of the path, at most 259 characters
    PackedDib** imageSlot = nullptr;
};

// The views the current one can be compared with, in the order offered: the live
// video first when it fits, then the open image views in list order. `current`
// receives the current view's own source; no candidates when it has none.
std::vector<OpenImageRef> GatherCompareCandidates(CScopeView* view, OpenImageRef& current);

// The Compare command of a view and its enable rule.
void OnCompare(CScopeView* view);
bool CanCompare(CScopeView* view);

// The extra height of the dialog for `lines` lines in a list of `listHeight`
// pixels: none up to 12 lines, at most 30 % of the list.
int CompareDialogGrowth(int listHeight, int lines);

class CCompareDlg : public CResizableDialog
{
    Q_OBJECT
public:
    // The list of the images to compare with.
    static constexpr int kListId = 1136;

    CCompareDlg(const std::vector<OpenImageRef>& candidates, const OpenImageRef& current, QWidget* parent = nullptr);

    const std::vector<CompareChoice>& Shown() const { return m_shown; }
    const std::vector<CompareChoice>& Chosen() const { return m_chosen; }
    QListWidget* List() const { return m_list; }
    QString Tip() const { return m_tip; }

    void UpdateOkButton();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QString m_tip;
    QLabel* m_tipLabel = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_ok = nullptr;
    std::vector<CompareChoice> m_shown;
    std::vector<CompareChoice> m_chosen;
};
