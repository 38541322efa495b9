/*
 * Runs a dialog whose pages are chosen from a list and initialised only when first activated. A
 * list click, the opening page and a failed apply all lead to SetActivePage, which keeps m_active,
 * the page stack and the list's row in step. Pages report edits through modifiedChanged, and the
 * Apply button's state is worked out from their flags. OK and Apply share one path, which stops at
 * the first page that refuses.
 */
#include "ui/PropertySheet.h"

#include "platform/Dpi.h"
#include "ui/Texts.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

CMFCPropertyPage::CMFCPropertyPage(QWidget* parent) : QWidget(parent) {}

bool CMFCPropertyPage::OnSetActive()
{
    if (!m_initialised) {
        // Set before the call, so a nested activation from OnInitDialog cannot initialise the page
        // twice.
        m_initialised = true;
        OnInitDialog();
    }
    return true;
}

// An override should call this after storing its data, since it clears the modified flag and so
// lets the Apply button go grey.
bool CMFCPropertyPage::OnApply()
{
    SetModified(false);
    return true;
}

void CMFCPropertyPage::SetModified(bool modified)
{
    // Signals real changes only, so repeated calls while the user types do not make the sheet
    // rescan its pages.
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

CHostedPropertyPage::CHostedPropertyPage(QWidget* content, QWidget* parent)
    : CMFCPropertyPage(parent), m_content(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_content)
        layout->addWidget(m_content);
    else
        layout->addStretch();
}

void CHostedPropertyPage::OnInitDialog()
{
    if (m_init)
        m_init();
}

bool CHostedPropertyPage::OnApply()
{
    // A refusal returns before the base call, so the page stays marked as modified. Without an
    // apply function the page simply succeeds.
    if (m_apply && !m_apply())
        return false;
    return CMFCPropertyPage::OnApply();
}

CMFCPropertySheet::CMFCPropertySheet(const QString& caption, QWidget* parent, int startPage)
    : CDialog(parent), m_startPage(startPage)
{
    setWindowTitle(caption);
    m_list = new QListWidget(this);
    m_list->setObjectName(ControlName(kListId));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pageArea = new QStackedWidget(this);
    m_pageArea->setObjectName(ControlName(kPageAreaId));
    const struct
    {
        int id;
        const char16_t* key;
        const char* fallback;
    } buttons[] = {{IDOK, u"ids_ok", "OK"},
                   {IDCANCEL, u"ids_cancel", "Cancel"},
                   {kApplyId, u"ids_apply", "&Apply"},
                   {kHelpId, u"ids_help", "Help"}};
    for (const auto& b : buttons) {
        QString text = Text(b.key);
        auto* button = new QPushButton(text.isEmpty() ? QString::fromLatin1(b.fallback) : text, this);
        button->setObjectName(ControlName(b.id));
        // An auto-default button takes over Enter when it gets the focus; limiting this to OK
        // keeps Enter from moving to the other buttons.
        button->setAutoDefault(b.id == IDOK);
        button->setDefault(b.id == IDOK);
    }
    connect(Button(IDOK), &QPushButton::clicked, this, &CMFCPropertySheet::accept);
    connect(Button(IDCANCEL), &QPushButton::clicked, this, &CMFCPropertySheet::reject);
    connect(Button(kApplyId), &QPushButton::clicked, this, [this] { Apply(); });
    Button(kApplyId)->setEnabled(false);
    connect(m_list, &QListWidget::currentRowChanged, this, &CMFCPropertySheet::OnListRowChanged);
}

// The page must not be null. Its caption is read once, so set it before adding the page. The
// page's index is the same in m_pages and in the list, which is what lets a list row serve as a
// page index.
void CMFCPropertySheet::AddPage(CMFCPropertyPage* page)
{
    m_pages.push_back(page);
    m_pageArea->addWidget(page);
    m_list->addItem(page->Caption());
    connect(page, &CMFCPropertyPage::modifiedChanged, this, &CMFCPropertySheet::UpdateApplyButton);
}

CMFCPropertyPage* CMFCPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)] : nullptr;
}

QPushButton* CMFCPropertySheet::Button(int id) const { return Item<QPushButton>(id); }

int CMFCPropertySheet::ListRowHeight() const { return QFontMetrics(m_list->font()).height() + 12; }

void CMFCPropertySheet::PlaceParts()
{
    const int margin = DpiScaleX(7);
    const int pageWidth = DpiScaleX(kPageWidth);
    const int pageHeight = DpiScaleY(kPageHeight);
    m_list->setGeometry(margin, margin, m_listWidth, pageHeight);
    m_pageArea->setGeometry(margin + m_listWidth + margin, margin, pageWidth, pageHeight);
    const int buttonWidth = DpiScaleX(75);
    const int buttonHeight = std::max(DpiScaleY(23), Button(IDOK)->sizeHint().height());
    const int gap = DpiScaleX(6);
    // QRect::right() is left + width - 1, hence the + 1.
    const int width = m_pageArea->geometry().right() + 1 + margin;
    const int top = margin + pageHeight + margin;
    // The row ends flush with the page area's right edge. With unscaled sizes and a list width of
    // 100, width is 114 + 460 + 7 = 581 and x starts at 581 - 7 - 300 - 18 = 256; the last button
    // spans 499 to 574.
    int x = width - margin - 4 * buttonWidth - 3 * gap;
    for (int id : {int(IDOK), int(IDCANCEL), kApplyId, kHelpId}) {
        Button(id)->setGeometry(x, top, buttonWidth, buttonHeight);
        x += buttonWidth + gap;
    }
    setFixedSize(width, top + buttonHeight + margin);
}

void CMFCPropertySheet::OnInitDialog()
{
    PlaceParts();
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setSizeHint(QSize(m_listWidth, ListRowHeight()));
    // A start page out of range falls back to the first. With no pages at all, SetActivePage(0)
    // returns false and m_active stays -1.
    SetActivePage(m_startPage >= 0 && m_startPage < GetPageCount() ? m_startPage : 0);
}

bool CMFCPropertySheet::SetActivePage(int index)
{
    CMFCPropertyPage* page = GetPage(index);
    if (!page)
        return false;
    if (index != m_active) {
        // m_active is still the old index here, and -1 on the first activation, when there is no
        // page to ask.
        if (CMFCPropertyPage* current = GetActivePage(); current && !current->OnKillActive()) {
            // The page keeps the focus: the list goes back to it.
            m_switching = true;
            m_list->setCurrentRow(m_active);
            m_switching = false;
            return false;
        }
        m_active = index;
        m_pageArea->setCurrentWidget(page);
        page->OnSetActive();
    }
    // Also reached when the page was already active. The guard is needed because setCurrentRow
    // emits currentRowChanged at once, which would re-enter SetActivePage.
    m_switching = true;
    m_list->setCurrentRow(index);
    m_switching = false;
    return true;
}

void CMFCPropertySheet::OnListRowChanged(int row)
{
    if (!m_switching)
        SetActivePage(row);
}

bool CMFCPropertySheet::Apply()
{
    // The active page is left first, as when the user clicks elsewhere.
    if (CMFCPropertyPage* current = GetActivePage(); current && !current->OnKillActive())
        return false;
    for (int i = 0; i < GetPageCount(); ++i) {
        CMFCPropertyPage* page = m_pages[std::size_t(i)];
        // A page never shown has not loaded its data, so it has nothing to store.
        if (!page->IsInitialised())
            continue;
        if (!page->OnApply()) {
            // Pages before this one have already stored their edits and are not rolled back.
            SetActivePage(i);
            return false;
        }
    }
    UpdateApplyButton();
    return true;
}

// Scans all pages because one page becoming unmodified says nothing about the others.
void CMFCPropertySheet::UpdateApplyButton()
{
    bool modified = false;
    for (const CMFCPropertyPage* page : m_pages)
        modified = modified || page->IsModified();
    Button(kApplyId)->setEnabled(modified);
}

void CMFCPropertySheet::OnOK()
{
    if (Apply())
        CDialog::OnOK();
}

void CMFCPropertySheet::OnCancel()
{
    for (CMFCPropertyPage* page : m_pages)
        if (page->IsInitialised())
            page->OnCancel();
    CDialog::OnCancel();
}
