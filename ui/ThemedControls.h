#pragma once
// Controls and a dialog base that follow the UI style, including the dark style,
// where plain controls would keep light faces and black texts.

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTreeWidget>

#include <functional>

class QLineEdit;
class QRadioButton;
class QToolButton;

// A dialog painted in the theme colours. Camera dialogs theme their children once
// when they initialise and again, with refresh, whenever the style changes.
class CVisualManagerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CVisualManagerDialog(QWidget* parent = nullptr);

    // Makes one child follow the style. A child already themed is only repainted.
    void SubclassThemedChild(QWidget* child, bool refresh);
    // Themes every child (refresh off on the first call, on afterwards).
    void ThemeChildren(bool refresh);
    // Applies the current style's colours to the dialog and its themed children.
    void RefreshTheme();
    int ThemedChildCount() const { return int(m_themed.size()); }

protected:
    // The face in the theme background.
    void paintEvent(QPaintEvent* event) override;

private:
    QSet<QWidget*> m_themed;
};

// Enables or disables the window; in the dark style also repaints it at once.
// Returns true when the window was disabled before.
bool EnableWindowThemed(QWidget* window, bool enable);

// The size of a check-box glyph: the style's indicator under the styles that draw
// with the platform theme, else 13 x 13 at 96 dpi scaled.
QSize GetCheckBoxGlyphSize(const QWidget* window);
// The size of a radio-button glyph, measured once.
QSize GetRadioGlyphSize(const QWidget* window);

// Resizes a radio button to 4 px (96 dpi, scaled) + glyph + the width of its caption
// (first 260 characters), keeping its position and height.
void FitRadioButtonToText(QRadioButton* button);

// An edit with a browse button. In save mode the button asks for a file name to
// write, after checking the typed name.
class CMFCEditBrowseCtrlEx : public QWidget
{
    Q_OBJECT
public:
    explicit CMFCEditBrowseCtrlEx(QWidget* parent = nullptr);

    void SetSaveMode(bool on) { m_saveMode = on; }
    bool SaveMode() const { return m_saveMode; }
    void SetDefaultExtension(const QString& ext) { m_defaultExtension = ext; }
    void SetFilter(const QString& filter) { m_filter = filter; }
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* BrowseButton() const { return m_button; }

    // Replaces the file dialog (tests): gets the initial name, returns the chosen
    // path or an empty text when cancelled.
    using FileDialog = std::function<QString(const QString& initialName)>;
    void SetFileDialog(FileDialog dialog) { m_fileDialog = std::move(dialog); }

    // The browse button's action.
    void OnBrowse();
    // Refuses a name the edit cannot take ("ids_filenr").
    void OnIllegalFileName();

signals:
    void afterUpdate();

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
    bool m_saveMode = false;
    QString m_defaultExtension;
    QString m_filter;
    FileDialog m_fileDialog;
};

// Supplies the tooltip text of a list item.
class IListCtrlEx
{
public:
    virtual ~IListCtrlEx() = default;
    // Fills the text (at most 1024 characters are shown) for the item.
    virtual void GetItemTooltip(QString& text, int item) = 0;
};

// A report list whose items have tooltips from a provider.
class CListCtrlEx : public QTreeWidget
{
    Q_OBJECT
public:
    explicit CListCtrlEx(QWidget* parent = nullptr);
    void SetTooltipProvider(IListCtrlEx* provider) { m_provider = provider; }

    // The tooltip as shown: texts of fewer than 80 characters as they are, longer
    // ones without wrapping except at their own line breaks.
    static QString TooltipForDisplay(const QString& text);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    IListCtrlEx* m_provider = nullptr;
};
