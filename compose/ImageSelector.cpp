/*
 * Lets the user move open images from an available list into a selected one. Two vectors run
 * parallel to the two list widgets, so a row number indexes both and each change must touch the
 * pair. The Add buttons share one routine that checks sizes and skips duplicates. Changes end in
 * UpdateButtons, which sets the buttons and reports to the owner whether enough images are
 * selected.
 */
#include "compose/ImageSelector.h"

#include "core/TextFormat.h"
#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QListWidget* MakeList(int id, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::number(id));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QPushButton* MakeButton(int id, const char* text, QWidget* parent)
{
    // The template's texts; the dialog's translation replaces them by control id.
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

// Qt promises no order for selectedItems, so the rows are sorted: AddLines keeps the list order by
// it, and Remove relies on ascending rows.
std::vector<int> SelectedRows(const QListWidget* list)
{
    std::vector<int> rows;
    for (const QListWidgetItem* item : list->selectedItems())
        rows.push_back(list->row(item));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// A missing image counts as another size. Heights are compared with their sign, so 480 and -480
// differ.
bool SameSize(const PackedDib* a, const PackedDib* b)
{
    return a && b && a->biWidth == b->biWidth && a->biHeight == b->biHeight;
}

} // namespace

ImageSelector::ImageSelector(const ImageSelectorControls& controls, bool sizeCheck,
                             std::function<void(bool)> onCompletion, QWidget* parent)
    : QWidget(parent), m_ids(controls), m_sizeCheck(sizeCheck), m_onCompletion(std::move(onCompletion))
{
    m_availableList = MakeList(controls.available, this);
    m_selectedList = MakeList(controls.selected, this);
    m_add = MakeButton(controls.add, "Add >", this);
    m_addAll = MakeButton(controls.addAll, "Add All >>", this);
    m_remove = MakeButton(controls.remove, "< Remove", this);
    m_clear = MakeButton(controls.clear, "<< Clear", this);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_add, m_addAll, m_remove, m_clear})
        buttons->addWidget(button);
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_availableList, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->addWidget(m_selectedList, 0, 2);

    connect(m_add, &QPushButton::clicked, this, &ImageSelector::Add);
    connect(m_addAll, &QPushButton::clicked, this, &ImageSelector::AddAll);
    connect(m_remove, &QPushButton::clicked, this, &ImageSelector::Remove);
    connect(m_clear, &QPushButton::clicked, this, &ImageSelector::Clear);
    connect(m_availableList, &QListWidget::itemSelectionChanged, this, &ImageSelector::UpdateButtons);
    connect(m_selectedList, &QListWidget::itemSelectionChanged, this, &ImageSelector::UpdateButtons);
    // This already runs the owner's callback, before the constructor has returned.
    UpdateButtons();
}

void ImageSelector::AddAvailable(const ImageListEntries& entries)
{
    for (const ImageListEntry& entry : entries) {
        m_available.push_back(entry);
        m_availableList->addItem(entry.name);
    }
    UpdateButtons();
}

void ImageSelector::UpdateButtons()
{
    m_add->setEnabled(!m_availableList->selectedItems().isEmpty());
    m_addAll->setEnabled(m_availableList->count() > 0);
    m_remove->setEnabled(!m_selectedList->selectedItems().isEmpty());
    m_clear->setEnabled(m_selectedList->count() > 0);
    if (m_onCompletion)
        m_onCompletion(IsComplete());
}

// The image slot identifies an entry, so two images with the same name can both be selected.
bool ImageSelector::IsSelected(const ImageListEntry& entry) const
{
    return std::any_of(m_selected.begin(), m_selected.end(),
                       [&](const ImageListEntry& e) { return e.imageSlot == entry.imageSlot; });
}

void ImageSelector::Append(const ImageListEntry& entry)
{
    m_selected.push_back(entry);
    m_selectedList->addItem(entry.name);
}

void ImageSelector::AddLines(const std::vector<int>& lines, UINT icon)
{
    if (lines.empty())
        return;
    std::size_t next = 0;
    if (m_sizeCheck && m_selected.empty()) {
        // The first line sets the size.
        Append(m_available[lines[0]]);
        next = 1;
    }
    // The reference is the first selected image, whether it was just added above or stood there
    // from an earlier Add.
    const PackedDib* reference = m_sizeCheck && !m_selected.empty() ? m_selected.front().Image() : nullptr;
    for (; next < lines.size(); ++next) {
        const ImageListEntry& entry = m_available[lines[next]];
        // Lines before the odd one stay added. With sizes A, A, B, A the first two go in, and the
        // last is not reached.
        if (m_sizeCheck && !SameSize(entry.Image(), reference)) {
            m_availableList->clearSelection();
            // The box is modal, so the lists and buttons are brought up to date before it opens.
            UpdateButtons();
            AfxMessageBox(FillTextFields(parlo_string(QStringLiteral("ids_imagesizenotsame")), {entry.name}),
                          MB_OK | icon);
            return;
        }
        if (!IsSelected(entry))
            Append(entry);
    }
    m_availableList->clearSelection();
    UpdateButtons();
}

void ImageSelector::Add()
{
    AddLines(SelectedRows(m_availableList), MB_ICONINFORMATION);
}

void ImageSelector::AddAll()
{
    std::vector<int> all(m_available.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = int(i);
    AddLines(all, 0);
}

void ImageSelector::Remove()
{
    const std::vector<int> rows = SelectedRows(m_selectedList);
    // Removing from the back keeps the remaining row numbers valid: with rows 1 and 3, taking 1
    // first would move 3 to 2. takeItem hands the item over, hence the delete.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        delete m_selectedList->takeItem(*it);
        m_selected.erase(m_selected.begin() + *it);
    }
    UpdateButtons();
}

void ImageSelector::Clear()
{
    m_selectedList->clear();
    m_selected.clear();
    UpdateButtons();
}
