/*
 * Gives dialogs and controls the colours of the active visual style, and adds a browse edit and a
 * list whose tooltips come from a provider. The dialog fills its own face when it paints, while
 * its children get palettes through SubclassThemedChild, so RefreshTheme has to run after a style
 * change for them to follow. Those palettes start from the application's, which lets a child go
 * back to plain colours when the dark style ends. The glyph helpers give indicator sizes, and the
 * radio one feeds FitRadioButtonToText.
 */
#include "ui/ThemedControls.h"

#include "platform/Dpi.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "ui/GlyphGeometry.h"
#include "ui/Texts.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>

namespace {

// Only the Active and Inactive groups are set. The Disabled group keeps the colours it came with,
// so a disabled control can still be told apart.
QPalette ThemedPalette(QPalette p)
{
    const QColor back = ToQColor(GetThemeBackColor());
    const QColor text = ToQColor(GetThemeTextColor());
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        p.setColor(QPalette::Active, role, back), p.setColor(QPalette::Inactive, role, back);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Active, role, text), p.setColor(QPalette::Inactive, role, text);
    return p;
}

} // namespace

CVisualManagerDialog::CVisualManagerDialog(QWidget* parent) : QDialog(parent) {}

void CVisualManagerDialog::paintEvent(QPaintEvent*)
{
    // Painted rather than set in the dialog's palette: the controls keep the style's
    // own faces, which they would take from their dialog's palette.
    QPainter(this).fillRect(rect(), ToQColor(GetThemeBackColor()));
}

// Picks the palette by the control's class and leaves other classes alone. Calling it again for a
// child works the palette out afresh, and the set still counts that child once.
void CVisualManagerDialog::SubclassThemedChild(QWidget* child, bool refresh)
{
    if (!child)
        return;
    if (qobject_cast<QSlider*>(child)) {
        if (refresh)
            child->update();
        return;
    }
    const bool dark = IsDarkStyleActive();
    if (auto* button = qobject_cast<QPushButton*>(child)) {
        // Push buttons take the theme face under the Office 2007 styles, else their own.
        if (InstalledVisualManager().IsOffice2007())
            button->setPalette(ThemedPalette(QApplication::palette()));
        else
            button->setPalette(QApplication::palette());
        m_themed.insert(child);
        return;
    }
    const bool themable = qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child) ||
                          qobject_cast<QGroupBox*>(child);
    const bool spin = qobject_cast<QAbstractSpinBox*>(child) != nullptr;
    if (!themable && !spin)
        return;
    // Check boxes, radio buttons and group boxes paint themed only in the dark
    // style; spin controls always use the theme background.
    const QPalette palette = (spin || dark) ? ThemedPalette(QApplication::palette()) : QApplication::palette();
    child->setPalette(palette);
    // A spin control's edit does not always follow its parent's palette.
    if (spin)
        for (QLineEdit* edit : child->findChildren<QLineEdit*>())
            edit->setPalette(palette);
    m_themed.insert(child);
    child->update();
}

void CVisualManagerDialog::ThemeChildren(bool refresh)
{
    for (QWidget* child : findChildren<QWidget*>())
        SubclassThemedChild(child, refresh);
}

void CVisualManagerDialog::RefreshTheme()
{
    // The children need new palettes, while the face only needs a repaint, since paintEvent asks
    // for the background colour each time.
    ThemeChildren(true);
    update();
}

// The window must not be null. isEnabled is also false when a parent is disabled, so true can come
// back for a window that was not disabled itself.
bool EnableWindowThemed(QWidget* window, bool enable)
{
    const bool wasDisabled = !window->isEnabled();
    window->setEnabled(enable);
    if (IsDarkStyleActive())
        window->update();
    return wasDisabled;
}

QSize GetCheckBoxGlyphSize(const QWidget* window)
{
    if (InstalledVisualManager().DrawsWithSystemTheme()) {
        const QStyle* style = window ? window->style() : QApplication::style();
        return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, window),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, window));
    }
    return QSize(DpiScaleX(13), DpiScaleY(13));
}

// The first non-empty measurement is kept for the rest of the run, so later calls ignore their
// window and its style.
QSize GetRadioGlyphSize(const QWidget* window)
{
    static QSize size;
    if (size.isEmpty()) {
        const QStyle* style = window ? window->style() : QApplication::style();
        size = QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, window),
                     style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, nullptr, window));
    }
    return size;
}

void FitRadioButtonToText(QRadioButton* button)
{
    const QString caption = button->text().left(260);
    const int textWidth = button->fontMetrics().horizontalAdvance(caption);
    button->resize(RadioButtonWidth(DpiScaleX(4), GetRadioGlyphSize(button).width(), textWidth), button->height());
}

// -- Browse edit

CMFCEditBrowseCtrlEx::CMFCEditBrowseCtrlEx(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    // The 6 px are added after scaling: the width is 22 at 96 dpi and 38 at 192 dpi.
    m_button->setFixedSize(DpiScaleX(16) + 6, m_edit->sizeHint().height());
    // A label whose buddy is the control, and a click on it, lead to the edit.
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &CMFCEditBrowseCtrlEx::OnBrowse);
}

void CMFCEditBrowseCtrlEx::OnIllegalFileName()
{
    ShowMessageBox(this, Text(u"ids_filenr"), QGuiApplication::applicationDisplayName(), MB_ICONINFORMATION);
    m_edit->setFocus();
}

// Open mode hands the current text to the dialog as it is; save mode checks it first and may stop
// there. Cancelling or choosing the same path sends no afterUpdate.
void CMFCEditBrowseCtrlEx::OnBrowse()
{
    QString current = m_edit->text();
    if (!m_saveMode) {
        const QString path = m_fileDialog ? m_fileDialog(current)
                                          : QFileDialog::getOpenFileName(this, QString(), current, m_filter);
        if (!path.isEmpty() && path != current) {
            m_edit->setText(path);
            // setText clears the modified flag, so it is set afterwards; receivers of afterUpdate
            // then find the new text already marked as modified.
            m_edit->setModified(true);
            emit afterUpdate();
        }
        return;
    }
    if (!current.isEmpty()) {
        // A text without a base name, such as ".bmp" or one ending in a slash, is dropped and the
        // dialog opens without a suggestion. "shot.old.bmp" has the base name "shot.old", so the
        // whole text goes on to IsValidFileName.
        const QString name = QFileInfo(current).completeBaseName().left(256).trimmed();
        if (name.isEmpty()) {
            current.clear();
        } else if (!IsValidFileName(current)) {
            OnIllegalFileName();
            return;
        }
    }
    QString chosen;
    if (m_fileDialog) {
        chosen = m_fileDialog(current);
    } else {
        QFileDialog dialog(nullptr, QString(), QString(), m_filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        if (!m_defaultExtension.isEmpty())
            dialog.setDefaultSuffix(m_defaultExtension);
        if (!current.isEmpty())
            dialog.selectFile(current);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().first();
    }
    // Compared with the edit rather than with current, which may have been cleared above.
    if (!chosen.isEmpty() && chosen != m_edit->text()) {
        m_edit->setText(chosen);
        m_edit->setModified(true);
        emit afterUpdate();
    }
    if (parentWidget())
        parentWidget()->update();
}

// -- List with item tooltips

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
}

// A text of 79 characters is returned as it is. From 80 on it becomes rich text, where escaping
// keeps "<" and "&" from being read as markup.
QString CListCtrlEx::TooltipForDisplay(const QString& text)
{
    if (text.size() < 80)
        return text;
    // Long texts keep their own line breaks and are not wrapped otherwise.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// With a provider set, tooltip events end here, also over empty space. The provider is not owned:
// it must outlive the list or be reset to null.
bool CListCtrlEx::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_provider) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (!index.isValid()) {
            QToolTip::hideText();
            return true;
        }
        QString text;
        m_provider->GetItemTooltip(text, index.row());
        // Cut before the markup is added, so the cut cannot fall inside a tag or an escaped
        // character.
        text.truncate(1024);
        if (text.isEmpty()) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), TooltipForDisplay(text), viewport());
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}
