#pragma once
// The dual-list image selector of the multi-image dialogs: an "available" list of
// open images, a "selected" list, and Add, Add all, Remove and Clear. Both lists
// allow several selected lines. The owner gives the control ids, whether images
// added must share one size, and how many selected images complete its choice.

#include "compose/jobs/ImageListEntry.h"
#include "platform/WinTypes.h"

#include <QWidget>

#include <functional>

class QListWidget;
class QPushButton;

struct ImageSelectorControls
{
    int available;
    int selected;
    int add;
    int addAll;
    int remove;
    int clear;
};

class ImageSelector : public QWidget
{
    Q_OBJECT
public:
    // `onCompletion` runs after every change with whether enough images are selected.
    ImageSelector(const ImageSelectorControls& controls, bool sizeCheck, std::function<void(bool enough)> onCompletion,
                  QWidget* parent = nullptr);

    static constexpr int kEnoughImages = 2;

    // Appends lines to the available list.
    void AddAvailable(const ImageListEntries& entries);
    const ImageListEntries& Available() const { return m_available; }
    const ImageListEntries& Selected() const { return m_selected; }
    bool IsComplete() const { return int(m_selected.size()) >= kEnoughImages; }

    QListWidget* AvailableList() const { return m_availableList; }
    QListWidget* SelectedList() const { return m_selectedList; }

    void Add();
    void AddAll();
    void Remove();
    void Clear();
    // The buttons' states, then the completion rule.
    void UpdateButtons();

private:
    // Adds the available lines in order; the size-checking form stops at the first
    // image of another size and names it (`icon` given to the box).
    void AddLines(const std::vector<int>& lines, UINT icon);
    bool IsSelected(const ImageListEntry& entry) const;
    void Append(const ImageListEntry& entry);

    ImageSelectorControls m_ids;
    bool m_sizeCheck;
    std::function<void(bool)> m_onCompletion;
    ImageListEntries m_available;
    ImageListEntries m_selected;
    QListWidget* m_availableList;
    QListWidget* m_selectedList;
    QPushButton* m_add;
    QPushButton* m_addAll;
    QPushButton* m_remove;
    QPushButton* m_clear;
};
