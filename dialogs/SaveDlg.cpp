/*
 * Extends Qt's file dialog with an Option button and a file name that follows the chosen type.
 * SetFilterList has to be called before SelectInitialFilter; both, like a pick in the type box, go
 * through SelectFilter to OnTypeChange, which derives the format, its default options and the
 * fitted name from the selected patterns. OnOption changes the options, accept asks before a file
 * is replaced, and after OK the caller reads the path, format and options.
 */
#include "dialogs/SaveDlg.h"

#include "core/BrandInfo.h"
#include "core/ImageFormatRules.h"
#include "core/TextFormat.h"
#include "dialogs/FitsDlg.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/Texts.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const QString kSettings = QStringLiteral("Settings");

// The first extension of a pattern list: after the first '.', up to the first ';'
// ("*.JPG;*.JPEG" gives "JPG"); empty when there is no '.'.
QString FirstExtension(const QString& patterns)
{
    const qsizetype dot = patterns.indexOf('.');
    if (dot < 0)
        return {};
    return patterns.mid(dot + 1).section(';', 0, 0);
}

// The extension of a name: its text after the last '.', null without a dot.
QString NameExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

} // namespace

CSaveDlg::CSaveDlg(bool telescopeFiles, int bitsPerChannel, const QString& initialName, QWidget* parent)
    : QFileDialog(parent), m_telescopeFiles(telescopeFiles), m_bitsPerChannel(bitsPerChannel), m_initialName(initialName)
{
    // The type box, name box and button box are looked up by the object names of Qt's own widgets,
    // so the native dialog has to stay off.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
               QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle(QStringLiteral("Save As"));

    m_optionButton = new QPushButton(QStringLiteral("Option"), this);
    m_optionButton->setObjectName(QString::number(kOptionButtonId));
    connect(m_optionButton, &QPushButton::clicked, this, &CSaveDlg::OnOption);

    // Only the trailing options of the current mode are loaded, each held to its range: a stored
    // "TftCompress" of 7 becomes 2.
    if (m_telescopeFiles) {
        m_trailing.fitsStretch = std::clamp(AppProfile().GetInt(kSettings, QStringLiteral("FitsStretch"), 1), 0, 1);
    } else {
        m_trailing.tftCompress = std::clamp(AppProfile().GetInt(kSettings, QStringLiteral("TftCompress"), 1), 0, 2);
        m_trailing.tftCompressRatio =
            std::clamp(AppProfile().GetInt(kSettings, QStringLiteral("TftCompressRatio"), 100), 0, 100);
    }

    // Qt's own reaction to a new type rewrites the name's extension whatever it
    // is; this dialog fits the name itself (a "PHOTO.Png" stays for PNG).
    QComboBox* types = TypeBox();
    // This drops every connection from the signal to the dialog, so the dialog's own one has to be
    // made after it.
    QObject::disconnect(types, &QComboBox::activated, this, nullptr);
    connect(types, &QComboBox::activated, this, [this](int index) { SelectFilter(index); });
    // The Option button is not part of the button box, so the box's events are watched to keep the
    // two aligned.
    if (QDialogButtonBox* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        buttons->installEventFilter(this);

    if (!initialName.isEmpty())
        selectFile(initialName);
}

QComboBox* CSaveDlg::TypeBox() const
{
    return findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
}

QLineEdit* CSaveDlg::NameBox() const
{
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// Names and patterns must stay parallel, because SelectFilter and SelectedPatterns use the same
// index for both.
void CSaveDlg::SetFilterList(const QList<FileFilterEntry>& entries)
{
    OpenFilter filter;
    filter.entries = entries;
    m_names = DialogNameFilters(filter);
    m_patterns.clear();
    for (const FileFilterEntry& entry : entries)
        m_patterns << entry.patterns.toUpper();
    // The type box stays silent while its list is replaced; SelectFilter(0) then updates format,
    // options and name by a direct call.
    const QSignalBlocker blocker(TypeBox());
    setNameFilters(m_names);
    SelectFilter(0);
}

// Tries the extension of the initial name, then the caller's, then the one remembered from an
// earlier save. When none fits, the first type, selected by SetFilterList, stays. The dot must not
// be the first character, so ".png" counts as a name without an extension.
void CSaveDlg::SelectInitialFilter(const QString& extension)
{
    const QString name = m_initialName.trimmed();
    const qsizetype dot = name.lastIndexOf('.');
    if (dot > 0 && SelectFilterByExtension(name.mid(dot + 1)))
        return;
    if (!extension.isEmpty() && SelectFilterByExtension(extension))
        return;
    SelectFilterByExtension(AppProfile().GetString(QStringLiteral("titleext"), QStringLiteral("save")));
}

bool CSaveDlg::SelectFilterByExtension(const QString& extension)
{
    if (extension.isEmpty())
        return false;
    for (int i = 0; i < m_patterns.size(); ++i) {
        // Entries with empty patterns are skipped, since ExtensionInPatterns would accept any
        // extension for them. The first match wins.
        if (!m_patterns.at(i).isEmpty() && ExtensionInPatterns(extension, m_patterns.at(i))) {
            SelectFilter(i);
            return true;
        }
    }
    return false;
}

void CSaveDlg::SelectFilter(int index)
{
    if (index < 0 || index >= m_names.size())
        return;
    // Qt replaces the extension of a name it sees on a type change: it sees none.
    QLineEdit* nameBox = NameBox();
    const QString name = nameBox->text();
    {
        // Listeners of the name box must not see it empty for a moment.
        const QSignalBlocker blocker(nameBox);
        nameBox->clear();
        selectNameFilter(m_names.at(index));
        nameBox->setText(name);
    }
    // Called with the name back in its box, because the name is now fitted to the new type.
    OnTypeChange();
}

QString CSaveDlg::SelectedPatterns() const
{
    const int index = TypeBox()->currentIndex();
    return index >= 0 && index < m_patterns.size() ? m_patterns.at(index) : QString();
}

// The first extension of the selected type decides: "*.JPG;*.JPEG" is looked up as "JPG". FIT and
// FITS are caught before the general lookup, but only for telescope files. Gives 0 when no listed
// type is selected.
int CSaveDlg::GetSelectedFormat() const
{
    const int index = TypeBox()->currentIndex();
    if (index < 0 || index >= m_patterns.size())
        return 0;
    const QString extension = FirstExtension(m_patterns.at(index));
    if (m_telescopeFiles && (extension.compare(QLatin1String("fit"), Qt::CaseInsensitive) == 0 ||
                         extension.compare(QLatin1String("fits"), Qt::CaseInsensitive) == 0))
        return kFitsFormat;
    return ImageFormatFromExtension(extension);
}

// Compares without regard to case, so "tiff" is found in "*.TIF;*.TIFF". An empty pattern list
// accepts everything.
bool CSaveDlg::ExtensionInPatterns(const QString& extension, const QString& patterns)
{
    if (patterns.isEmpty())
        return true;
    for (const QString& pattern : patterns.split(';')) {
        const qsizetype dot = pattern.indexOf('.');
        const QString own = dot < 0 ? pattern : pattern.mid(dot + 1);
        if (own.compare(extension, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Gives the typed name an extension the selected type accepts. With "*.JPG;*.JPEG", "/a/b.c.png"
// becomes "/a/b.c.jpg", "photo" becomes "photo.jpg", and "photo.Jpeg" stays as typed.
QString CSaveDlg::FitNameToFilter() const
{
    const QString text = NameBox()->text();
    const qsizetype slash = text.lastIndexOf('/');
    // The folder is split off first, so that a dot in a folder name is not taken for the start of
    // an extension.
    const QString folder = text.left(slash + 1);
    QString name = text.mid(slash + 1);
    const QString patterns = SelectedPatterns();
    if (name.isEmpty() || patterns.isEmpty() || ExtensionInPatterns(NameExtension(name), patterns))
        return text;
    // All files ("*.*") take any name as it stands, rather than one ending in ".*".
    if (FirstExtension(patterns) == QLatin1String("*"))
        return text;
    const qsizetype dot = name.lastIndexOf('.');
    if (dot >= 0)
        name.truncate(dot);
    return folder + name + QLatin1Char('.') + FirstExtension(patterns).toLower();
}

// Brings everything that depends on the type up to date. The format comes first because the button
// state and the options are derived from it. Options set through OnOption fall back to the
// format's defaults here, while m_trailing is left alone.
void CSaveDlg::OnTypeChange()
{
    m_format = GetSelectedFormat();
    m_optionButton->setEnabled(m_format == kOptionFormat || m_format == kFitsFormat || tesopt_bDlg(m_format) != 0);
    m_options = tesopt_get_default(m_format);
    NameBox()->setText(FitNameToFilter());
    const QString extension = FirstExtension(SelectedPatterns());
    // Qt adds this suffix to a name typed without one; "*.*" has none to offer.
    setDefaultSuffix(extension == QLatin1String("*") ? QString() : extension.toLower());
}

// FITS choices go into m_trailing, and only after OK. For other formats the result of the options
// dialog replaces m_options as it is returned.
void CSaveDlg::OnOption()
{
    if (m_format == kFitsFormat) {
        CFitsDlg fits(false, m_bitsPerChannel, this);
        if (fits.DoModal() == IDOK) {
            m_trailing.fitsCompression = fits.Compression();
            m_trailing.fitsStretch = fits.Stretch();
        }
        return;
    }
    m_options = tesopt_Dlg(m_format, this, 0);
}

int CSaveDlg::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QString CSaveDlg::PathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Qt's own overwrite question is switched off in the constructor and this one takes its place. Any
// answer but Yes returns early and leaves the dialog open.
void CSaveDlg::accept()
{
    // A format whose first option byte is set adds to an existing file.
    const QString path = PathName();
    if (m_options.byte1 == 0 && !path.isEmpty() && QFileInfo::exists(path)) {
        const QString question = FillTextFields(Text(u"ids_savedlgreplace"), {path});
        if (AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return;
    }
    QFileDialog::accept();
}

void CSaveDlg::showEvent(QShowEvent* event)
{
    // Sets format and options for the first showing even if no type was selected before. Repeating
    // it on a later showing would reset options the user has chosen.
    if (!m_initialised) {
        m_initialised = true;
        OnTypeChange();
        parlo_dialog(this, QStringLiteral("IDD_SAVEDLG"));
    }
    QFileDialog::showEvent(event);
    PlaceOptionButton();
}

bool CSaveDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::LayoutRequest)
        PlaceOptionButton();
    return QFileDialog::eventFilter(watched, event);
}

// Places Option below Cancel, as far from it as Cancel is from the save button, and in that
// button's size. Positions are mapped to the dialog because Option is its child, not the button
// box's.
void CSaveDlg::PlaceOptionButton()
{
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!buttons)
        return;
    QPushButton* ok = buttons->button(QDialogButtonBox::Save);
    if (!ok)
        ok = buttons->button(QDialogButtonBox::Open);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    if (!ok || !cancel)
        return;
    const QPoint okAt = ok->mapTo(this, QPoint(0, 0));
    const QPoint cancelAt = cancel->mapTo(this, QPoint(0, 0));
    // With the save button at y 10 and Cancel at y 40, the step is 30 and Option goes to y 70. If
    // the box starts at y 10 and buttons are 25 high, it needs 30 + 30 + 25 = 85.
    const int step = cancelAt.y() - okAt.y();
    // Room below Cancel for one more button.
    const int needed = (cancelAt.y() - buttons->mapTo(this, QPoint(0, 0)).y()) + step + ok->height();
    // A new minimum height makes the box lay itself out again, which leads back here through
    // eventFilter; this test ends the round.
    if (buttons->minimumHeight() < needed)
        buttons->setMinimumHeight(needed);
    m_optionButton->setGeometry(okAt.x(), cancelAt.y() + step, ok->width(), ok->height());
    m_optionButton->raise();
}
