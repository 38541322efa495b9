/*
 * Implements the editors an options tree opens over an item, with the dialogs and the pop-up frame
 * they use. The editors take Tab themselves, and their focus-out handling looks at where the focus
 * went and calls the tree's EndEdit once it has left the related windows. A click on the browse
 * button runs a dialog, then puts the chosen path in the edit, or stores a colour or font in the
 * item and posts a request to reopen the editors.
 */
#include "ui/TreeOptionsEditors.h"

#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/Messages.h"
#include "platform/MessageBox.h"
#include "ui/MFCColorDialogEx.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStringList>

#include <algorithm>

namespace {

// Tested in event() or an event filter, because QWidget::event would otherwise use Tab to move the
// focus before keyPressEvent sees it. Ctrl+Tab and Alt+Tab do not match, nor does Shift+Tab, which
// Qt normally delivers as Key_Backtab.
bool IsPlainTab(QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    return key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Climbs the parent chain, so the container itself counts as inside. A null window, as when no
// widget has the focus, gives false.
bool Inside(const QWidget* window, const QWidget* container)
{
    if (!window || !container)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == container)
            return true;
    return false;
}

// Tab moves on to the tree's browse button when there is one, else to the tree.
void TabToButtonOrTree(CTreeOptionsCtrl* tree)
{
    if (!tree)
        return;
    if (QWidget* button = tree->BrowseEditor())
        button->setFocus(Qt::TabFocusReason);
    else
        tree->setFocus(Qt::TabFocusReason);
}

bool Editing(const CTreeOptionsCtrl* tree)
{
    return tree && tree->ItemBeingEdited();
}

} // namespace

QString QtFileFilterFromMfc(const QString& mfcFilter)
{
    // "Text|*.txt;*.log|All Files|*.*||": pairs of description and patterns.
    const QStringList parts = mfcFilter.split(u'|');
    QStringList filters;
    // The sample above splits into "Text", "*.txt;*.log", "All Files", "*.*" and two empty parts.
    // The empty pair stops the loop, and the result is "Text (*.txt *.log);;All Files (*.*)". A
    // last description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns.simplified());
    }
    return filters.join(QStringLiteral(";;"));
}

// ---- combo box

bool CTreeOptionsComboEdit::event(QEvent* event)
{
    if (IsPlainTab(event)) {
        TabToButtonOrTree(m_pTreeCtrl);
        return true;
    }
    return QLineEdit::event(event);
}

CTreeOptionsCombo::CTreeOptionsCombo() = default;

void CTreeOptionsCombo::ApplyWindowStyle()
{
    // A drop-down combo (not a drop-down list) has an edit field of its own.
    if ((GetWindowStyle() & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST && !isEditable()) {
        setEditable(true);
        // setLineEdit gives the field to the combo and replaces the default one made by
        // setEditable(true). The tree pointer is copied here, so it must be set before this method
        // runs.
        m_pEdit = new CTreeOptionsComboEdit;
        m_pEdit->m_pTreeCtrl = m_pTreeCtrl;
        setLineEdit(m_pEdit);
    }
    // Qt counts the list's height in rows: a height of 100 with a 16-pixel font gives 6. The max
    // calls prevent a zero divisor and a list of no rows.
    const int row = std::max(1, fontMetrics().height());
    setMaxVisibleItems(std::max(1, GetDropDownHeight() / row));
}

DWORD CTreeOptionsCombo::GetWindowStyle() const
{
    return WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST;
}

bool CTreeOptionsCombo::event(QEvent* event)
{
    if (IsPlainTab(event)) {
        TabToButtonOrTree(m_pTreeCtrl);
        return true;
    }
    return QComboBox::event(event);
}

void CTreeOptionsCombo::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (!Editing(m_pTreeCtrl) || event->reason() == Qt::PopupFocusReason)
        return;
    // Qt updates focusWidget() before it sends the focus-out event, so this is the new holder, or
    // null if no widget of the application has the focus. The null tests below keep that case from
    // matching a button or editor that does not exist.
    QWidget* now = QApplication::focusWidget();
    if (now == this || Inside(now, this) || (m_pButtonCtrl && now == m_pButtonCtrl) ||
        (now && (now == m_pTreeCtrl->SpinEditor() || now == m_pTreeCtrl->BrowseEditor())))
        return;
    m_pTreeCtrl->EndEdit();
}

// ---- edit boxes

CTreeOptionsEdit::CTreeOptionsEdit()
{
    // Runs after construction, so ReportsChanges() reaches the subclass's override. m_bCreating
    // holds the report back while the tree puts the initial text in.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (ReportsChanges() && !m_bCreating && m_pTreeCtrl)
            m_pTreeCtrl->NotifyOptionChange(kTreeNotifyEditChange, m_hTreeCtrlItem);
    });
}

DWORD CTreeOptionsEdit::GetWindowStyle() const
{
    return WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
}

int CTreeOptionsEdit::GetHeight(int itemHeight) const
{
    return std::max(itemHeight, DpiScaleY(20));
}

QString CTreeOptionsEdit::GetFileExtensionFilter() const
{
    return QStringLiteral("All Files|*.*||");
}

QString CTreeOptionsEdit::FormatTextForDisplay(const QString& text) const
{
    // Cuts a multi-line value at its first carriage return: "one\r\ntwo" shows as "one...". This
    // fits the "\r\n" line ends that CMultiLineEditFrameWnd::Text produces; text without a "\r"
    // comes back whole.
    const qsizetype end = text.indexOf(u'\r');
    return end < 0 ? text : text.left(end) + QStringLiteral("...");
}

QString CTreeOptionsEdit::BrowseForFile(const QString& initialPath)
{
    CTreeOptionsFileDialog dialog(GetFileDialogCaption(), initialPath, GetFileExtensionFilter(), m_pTreeCtrl);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

QString CTreeOptionsEdit::BrowseForFolder(const QString& initialFolder)
{
    return QFileDialog::getExistingDirectory(m_pTreeCtrl, GetBrowseForFolderCaption(), initialFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

bool CTreeOptionsEdit::event(QEvent* event)
{
    if (IsPlainTab(event)) {
        TabToButtonOrTree(m_pTreeCtrl);
        return true;
    }
    return QLineEdit::event(event);
}

void CTreeOptionsEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!Editing(m_pTreeCtrl) || m_pFrameWnd || event->reason() == Qt::PopupFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    if (m_pButtonCtrl && now == m_pButtonCtrl)
        return;
    // OnClicked sets this while a file or folder dialog is open; without it, the dialog taking the
    // focus would end the edit that is to receive the path.
    if (m_bDoNotDestroyUponLoseFocus)
        return;
    m_pTreeCtrl->EndEdit();
}

DWORD CTreeOptionsNumEdit::GetWindowStyle() const
{
    return WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
}

// ---- spin control

DWORD CTreeOptionsSpinCtrl::GetWindowStyle() const
{
    return WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
}

void CTreeOptionsSpinCtrl::GetDefaultRange(int& lower, int& upper) const
{
    lower = 0;
    upper = 100;
}

// ---- browse button

CTreeOptionsBrowseButton::CTreeOptionsBrowseButton()
{
    connect(this, &QPushButton::clicked, this, &CTreeOptionsBrowseButton::OnClicked);
}

int CTreeOptionsBrowseButton::GetWidth() const
{
    if (!m_pTreeCtrl)
        return 20;
    const QFontMetrics metrics(m_pTreeCtrl->font());
    return metrics.horizontalAdvance(QStringLiteral("    ")) + metrics.horizontalAdvance(GetCaption());
}

// Chooses first by the editor the button accompanies, then by the item's kind. With an edit that
// has a pop-up frame, the click only returns the focus to the frame. Colour and font dialogs open
// only when the button has neither edit nor combo.
void CTreeOptionsBrowseButton::OnClicked()
{
    QPointer<CTreeOptionsCtrl> tree = m_pTreeCtrl;
    if (!tree)
        return;
    const TreeOptionItem* rec = tree->GetItemData(tree->currentItem());
    const std::int32_t kind = rec ? rec->kind : kTreeOptionNone;
    if (m_pEdit) {
        if (m_pFrameWnd) {
            m_pFrameWnd->setFocus();
            return;
        }
        // The dialog runs its own event loop, in which the edit may be destroyed. The QPointer
        // then turns null, and the check after the dialog prevents writing to a deleted edit.
        QPointer<CTreeOptionsEdit> edit = m_pEdit;
        if (kind == kTreeOptionFileValue || kind == kTreeOptionFolderValue) {
            // The edit stays open while the dialog has the focus.
            edit->m_bDoNotDestroyUponLoseFocus = true;
            const QString chosen = kind == kTreeOptionFileValue ? edit->BrowseForFile(edit->text())
                                                                : edit->BrowseForFolder(edit->text());
            if (!edit)
                return;
            edit->m_bDoNotDestroyUponLoseFocus = false;
            if (!chosen.isEmpty())
                edit->setText(chosen);
        } else if (kind == kTreeOptionOwnBrowseValue) {
            BrowseForOpaque();
        }
    } else if (m_pCombo) {
        if (kind == kTreeOptionOwnBrowseValue)
            BrowseForOpaque();
    } else if (kind == kTreeOptionColour) {
        BrowseForColor();
    } else if (kind == kTreeOptionFont) {
        BrowseForFont();
    } else if (kind == kTreeOptionOwnBrowseValue) {
        BrowseForOpaque();
    }
}

void CTreeOptionsBrowseButton::BrowseForColor()
{
    QPointer<CTreeOptionsCtrl> tree = m_pTreeCtrl;
    // Guards against the tree or this button being destroyed while the dialog is open; m_Color is
    // a member, so it may only be written if the button still exists.
    QPointer<CTreeOptionsBrowseButton> self = this;
    CMFCColorDialogEx dialog(m_Color, tree);
    if (dialog.DoModal() != IDOK || !tree || !self)
        return;
    m_Color = dialog.GetColor();
    tree->SetItemColour(tree->currentItem(), m_Color);
    // Posted rather than done directly, because this code is still running inside one of those
    // editors.
    PostMessage(tree, wm::TreeReopenEditors);
}

void CTreeOptionsBrowseButton::BrowseForFont()
{
    QPointer<CTreeOptionsCtrl> tree = m_pTreeCtrl;
    QPointer<CTreeOptionsBrowseButton> self = this;
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_Font, tree, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok || !tree || !self)
        return;
    m_Font = font;
    tree->SetItemFontValue(tree->currentItem(), font);
    PostMessage(tree, wm::TreeReopenEditors);
}

void CTreeOptionsBrowseButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    if (!Editing(m_pTreeCtrl) || event->reason() == Qt::PopupFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    // The button follows the rule of the editor it accompanies. Focus returning to that editor, or
    // its hold flag being set, keeps the edit open. With a pop-up frame and no combo, nothing is
    // ended from here.
    if (m_pEdit && !m_pFrameWnd) {
        if (now == m_pTreeCtrl->EditEditor() || m_pEdit->m_bDoNotDestroyUponLoseFocus)
            return;
        m_pTreeCtrl->EndEdit();
    } else if (m_pCombo) {
        if (now == m_pTreeCtrl->ComboEditor() || Inside(now, m_pCombo) ||
            m_pCombo->m_bDoNotDestroyUponLoseFocus)
            return;
        m_pTreeCtrl->EndEdit();
    }
    // Standing alone (colour and font items), the button never ends the edit.
}

// ---- date control

CTreeOptionsDateCtrl::CTreeOptionsDateCtrl()
{
    setCalendarPopup(true);
    setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
}

QString CTreeOptionsDateCtrl::GetDisplayText(const QDate& date) const
{
    return QLocale().toString(date, QLocale::ShortFormat);
}

bool CTreeOptionsDateCtrl::IsRelatedWnd(const QWidget* window) const
{
    const QCalendarWidget* calendar = calendarWidget();
    if (!window || !calendar)
        return false;
    return Inside(window, calendar);
}

bool CTreeOptionsDateCtrl::event(QEvent* event)
{
    if (IsPlainTab(event)) {
        if (m_pTreeCtrl)
            m_pTreeCtrl->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QDateEdit::event(event);
}

void CTreeOptionsDateCtrl::focusOutEvent(QFocusEvent* event)
{
    QDateEdit::focusOutEvent(event);
    if (!Editing(m_pTreeCtrl) || event->reason() == Qt::PopupFocusReason)
        return;
    QWidget* now = QApplication::focusWidget();
    if (now == this || Inside(now, this) || IsRelatedWnd(now))
        return;
    m_pTreeCtrl->EndEdit();
}

// ---- IP address control

CTreeOptionsIPAddressCtrl::CTreeOptionsIPAddressCtrl()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            layout->addWidget(new QLabel(QStringLiteral("."), this));
        auto* field = new QLineEdit(this);
        field->setValidator(new QIntValidator(0, 255, field));
        field->setMaxLength(3);
        field->setAlignment(Qt::AlignCenter);
        // Keys and focus changes go to the four fields rather than to this container, so it
        // watches them through eventFilter.
        field->installEventFilter(this);
        layout->addWidget(field);
        m_fields[i] = field;
    }
    setFocusProxy(m_fields[0]);
}

QString CTreeOptionsIPAddressCtrl::GetDisplayText(std::uint32_t address) const
{
    return QString::asprintf("%d.%d.%d.%d", int((address >> 24) & 0xFF), int((address >> 16) & 0xFF),
                             int((address >> 8) & 0xFF), int(address & 0xFF));
}

bool CTreeOptionsIPAddressCtrl::IsRelatedWnd(const QWidget* window) const
{
    return Inside(window, this);
}

void CTreeOptionsIPAddressCtrl::SetAddress(std::uint32_t address)
{
    // The shifts run 24, 16, 8, 0, so 0xC0A80001 fills the fields with 192, 168, 0 and 1.
    for (int i = 0; i < 4; ++i)
        m_fields[i]->setText(QString::number((address >> (24 - 8 * i)) & 0xFF));
}

// A field without a number is not counted and leaves its byte zero. Fields 10, blank, 0 and 5
// return 3 with the address 0x0A000005, so only a result of 4 means a complete address.
int CTreeOptionsIPAddressCtrl::GetAddress(std::uint32_t& address) const
{
    address = 0;
    int filled = 0;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = m_fields[i]->text().toInt(&ok);
        if (ok) {
            ++filled;
            address |= std::uint32_t(std::clamp(value, 0, 255)) << (24 - 8 * i);
        }
    }
    return filled;
}

bool CTreeOptionsIPAddressCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (IsPlainTab(event)) {
        if (m_pTreeCtrl)
            m_pTreeCtrl->setFocus(Qt::TabFocusReason);
        // Consuming the key makes Tab leave the whole control instead of stepping to the next
        // field.
        return true;
    }
    // Moving between fields also raises FocusOut; IsRelatedWnd then finds the new field inside
    // this control, and the edit goes on.
    if (event->type() == QEvent::FocusOut && Editing(m_pTreeCtrl)) {
        const auto* focus = static_cast<QFocusEvent*>(event);
        QWidget* now = QApplication::focusWidget();
        if (focus->reason() != Qt::PopupFocusReason && !IsRelatedWnd(now))
            m_pTreeCtrl->EndEdit();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- file dialog and multi-line frame

CTreeOptionsFileDialog::CTreeOptionsFileDialog(const QString& title, const QString& initialPath,
                                               const QString& mfcFilter, QWidget* parent)
    : QFileDialog(parent, title)
{
    // Qt wants this option set before the dialog's other properties. AnyFile below also accepts
    // the name of a file that does not exist.
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
    const QString filter = QtFileFilterFromMfc(mfcFilter);
    if (!filter.isEmpty())
        setNameFilter(filter);
    if (!initialPath.isEmpty())
        selectFile(initialPath);
    setLabelText(QFileDialog::Accept, parlo_string(QStringLiteral("ids_ok")));
}

CMultiLineEditFrameWnd::CMultiLineEditFrameWnd(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new QPlainTextEdit(this);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);
}

QString CMultiLineEditFrameWnd::Text() const
{
    QString text = m_editor->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void CMultiLineEditFrameWnd::SetText(const QString& text)
{
    QString plain = text;
    // The pairs must be replaced first, or each "\r\n" would turn into two line breaks.
    // "a\r\nb\rc" becomes three lines, and Text() then returns "\r\n" between them.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(u'\r', u'\n');
    m_editor->setPlainText(plain);
}

void CMultiLineEditFrameWnd::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_editor->setFocus(event->reason());
}
