/*
 * Lets the user pick, open, clone, delete and restore the Word and Excel report templates kept in
 * one folder. The combo box holds full paths, and its current entry is what every action works on.
 * File operations take effect at once, while the choice of template reaches the profile only
 * through OnApply, as a bare file name that FillTemplateList looks up again. Code that changes the
 * list blocks its signals, so only a selection made outside those blocks marks the page modified
 * through the signal, and the code must refresh the buttons itself.
 */
#include "measure/settings/ReportPage.h"

#include "core/AppDataPath.h"
#include "core/BrandInfo.h"
#include "core/ErrorBoxes.h"
#include "core/FileNaming.h"
#include "core/SharedHelpers.h"
#include "libs/parlo/parlo.h"
#include "measure/settings/ReportTemplates.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/ooxml/OpenWithDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kDocxPattern = QStringLiteral("*.docx");
const QString kXlsxPattern = QStringLiteral("*.xlsx");

QString ReportText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Shows the wait cursor while it lives.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each push needs exactly one pop. Nested instances
    // are fine, but a copy would pop twice, hence the deleted copy operations.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The full paths of the folder's templates matching the pattern.
QStringList FindReportTemplateFiles(const QString& pattern)
{
    QStringList names;
    ListUserDataFiles(names, pattern);
    const QDir folder(ReportTemplateFolder());
    QStringList paths;
    for (const QString& name : names)
        paths << folder.filePath(name);
    return paths;
}

} // namespace

// Whatever does not match the xlsx pattern is opened as a Word document. A missing handler and a
// failed start get different messages.
void OpenReportTemplate(const QString& path)
{
    WaitCursor wait;
    const bool excel = PathMatchSpecNoCase(path, kXlsxPattern);
    const QString type = excel ? QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")
                               : QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    switch (OpenWithDesktop(path, type)) {
    case DesktopOpenResult::Opened:
        break;
    case DesktopOpenResult::NoHandler:
        AfxMessageBox(ReportText("ids_noword"), MB_ICONEXCLAMATION);
        break;
    case DesktopOpenResult::Failed:
        ShowLastErrorBox();
        break;
    }
}

CReportNameDlg::CReportNameDlg(bool excel, QWidget* parent)
    : CNameDlg(QString(), kNameLimit, true, parent), m_excel(excel)
{
}

// Returning before the base OnOK leaves the dialog open for another try. The typed name is
// validated first, and the extension is added before the existence test: "Daily" must become
// "Daily.docx" to collide with a file of that name.
void CReportNameDlg::OnOK()
{
    ReadName();
    if (!IsValidFileName(m_name)) {
        NameEdit()->setFocus();
        AfxMessageBox(ReportText("ids_filenr"), MB_ICONINFORMATION);
        return;
    }
    EnsureExtension(m_name, m_excel ? QStringLiteral(".xlsx") : QStringLiteral(".docx"));
    if (QFileInfo::exists(QDir(ReportTemplateFolder()).filePath(m_name))) {
        AfxMessageBox(ReportText("ids_errsamename"), MB_ICONINFORMATION);
        return;
    }
    CNameDlg::OnOK();
}

CReportPage::CReportPage(QWidget* parent, QString shippedFolder)
    : CMFCPropertyPage(parent), m_shippedFolder(std::move(shippedFolder))
{
    SetCaption(ReportText("ids_report"));
    const auto makeButton = [this](int id, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(CDialog::ControlName(id));
        return button;
    };
    m_list = new QComboBox(this);
    m_list->setObjectName(CDialog::ControlName(kListId));
    m_edit = makeButton(kEditId, "Edit");
    m_clone = makeButton(kCloneId, "Clone...");
    m_delete = makeButton(kDeleteId, "Delete");
    m_reset = makeButton(kResetId, "Reset");
    m_tips = new QPlainTextEdit(this);
    m_tips->setObjectName(CDialog::ControlName(kTipsId));
    m_tips->setReadOnly(true);
    m_tips->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* templateBox = new QGroupBox(QStringLiteral("Template"), this);
    templateBox->setObjectName(QStringLiteral("group_template"));
    auto* grid = new QGridLayout(templateBox);
    grid->addWidget(m_list, 0, 0, 1, 4);
    grid->addWidget(m_edit, 1, 0);
    grid->addWidget(m_clone, 1, 1);
    grid->addWidget(m_delete, 1, 2);
    grid->addWidget(m_reset, 1, 3);
    auto* tipsBox = new QGroupBox(QStringLiteral("Tips"), this);
    tipsBox->setObjectName(QStringLiteral("group_tips"));
    auto* tipsLayout = new QVBoxLayout(tipsBox);
    tipsLayout->addWidget(m_tips);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(templateBox);
    layout->addWidget(tipsBox, 1);

    // Runs for changes made by the user. Code that fills or edits the list blocks this signal,
    // otherwise merely loading the page would mark it modified.
    connect(m_list, &QComboBox::currentIndexChanged, this, [this] {
        SetModified(true);
        UpdateButtons();
    });
    connect(m_edit, &QPushButton::clicked, this, &CReportPage::OnEdit);
    connect(m_clone, &QPushButton::clicked, this, &CReportPage::OnClone);
    connect(m_delete, &QPushButton::clicked, this, &CReportPage::OnDelete);
    connect(m_reset, &QPushButton::clicked, this, &CReportPage::OnReset);
}

QPushButton* CReportPage::Button(int id) const
{
    switch (id) {
    case kEditId: return m_edit;
    case kCloneId: return m_clone;
    case kDeleteId: return m_delete;
    case kResetId: return m_reset;
    default: return nullptr;
    }
}

// The default templates are installed only when the folder has neither a docx nor an xlsx
// template, so one remaining file of either kind prevents it. The modified flag is cleared last,
// once the list is filled.
void CReportPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_REPORT"));
    m_tips->setPlainText(ReportText("ids_reporttip"));
    if (FindReportTemplateFiles(kDocxPattern).isEmpty() && FindReportTemplateFiles(kXlsxPattern).isEmpty()) {
        WaitCursor wait;
        DeleteAllOfficeRecoveryLeftovers();
        InstallDefaultReportTemplates(m_shippedFolder);
    }
    FillTemplateList();
    SetModified(false);
}

// Inserts behind entries that compare equal without regard to case, so Word and Excel templates
// share one sorted list. With entries a and c and c selected (index 1), adding b gives at = 1, and
// the selection moves to 2, still c.
void CReportPage::AddSorted(const QString& path)
{
    int at = 0;
    while (at < m_list->count() && m_list->itemText(at).compare(path, Qt::CaseInsensitive) <= 0)
        ++at;
    const QSignalBlocker quiet(m_list);
    // Read before the insertion because QComboBox may move its current index itself. In an empty
    // list it would select the first new item; writing back -1 undoes that and leaves the choice
    // to the caller.
    const int selected = m_list->currentIndex();
    m_list->insertItem(at, path);
    // Adding keeps the selection where it was.
    m_list->setCurrentIndex(selected >= at && selected >= 0 ? selected + 1 : selected);
}

// Rebuilds the list from disk, then selects by falling back in steps: the stored name, the
// product's docx template, the first entry, and -1 for an empty list.
void CReportPage::FillTemplateList()
{
    {
        const QSignalBlocker quiet(m_list);
        m_list->clear();
    }
    for (const QString& path : FindReportTemplateFiles(kDocxPattern) + FindReportTemplateFiles(kXlsxPattern))
        AddSorted(path);
    QString stored = AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("Report"), Brand().productName);
    if (stored.isEmpty())
        stored = Brand().productName;
    // Compares whole file names including the extension. A bare product name therefore matches no
    // listed template and leads to the docx fallback below.
    const auto find = [this](const QString& name) {
        for (int i = 0; i < m_list->count(); ++i)
            if (QFileInfo(m_list->itemText(i)).fileName().compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    int index = find(stored);
    if (index < 0)
        index = find(Brand().productName + QStringLiteral(".docx"));
    if (index < 0 && m_list->count() > 0)
        index = 0;
    {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentIndex(index);
    }
    UpdateButtons();
}

// The last remaining template cannot be deleted. Edit and Clone need a selection, while Reset
// stays available even with an empty list.
void CReportPage::UpdateButtons()
{
    const bool selected = m_list->currentIndex() >= 0;
    m_delete->setEnabled(m_list->count() > 1);
    m_edit->setEnabled(selected);
    m_clone->setEnabled(selected);
}

QString CReportPage::SelectedPath() const
{
    return m_list->currentIndex() >= 0 ? m_list->currentText() : QString();
}

// Stores the name without its folder, the form FillTemplateList compares with. With nothing
// selected the stored name stays as it was.
bool CReportPage::OnApply()
{
    const QString path = SelectedPath();
    if (!path.isEmpty())
        AppProfile().WriteString(QStringLiteral("Settings"), QStringLiteral("Report"), QFileInfo(path).fileName());
    return CMFCPropertyPage::OnApply();
}

void CReportPage::OnEdit()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    {
        WaitCursor wait;
        DeleteAllOfficeRecoveryLeftovers();
    }
    OpenReportTemplate(path);
}

void CReportPage::OnClone()
{
    const QString source = SelectedPath();
    if (!source.isEmpty()) {
        CReportNameDlg dialog(PathMatchSpecNoCase(source, kXlsxPattern), this);
        // m_nameRunner, when set, takes the place of the modal loop and must return IDOK to accept
        // the name.
        const int result = m_nameRunner ? m_nameRunner(dialog) : dialog.DoModal();
        if (result == IDOK) {
            const QString target = QDir(ReportTemplateFolder()).filePath(dialog.Name());
            // QFile::copy does not overwrite, so the target has to be gone first.
            QFile::remove(target);
            if (QFile::copy(source, target)) {
                // The source stays selected, although the clone is the file that opens.
                AddSorted(target);
                OpenReportTemplate(target);
            } else {
                ShowLastErrorBox();
            }
        }
    }
    UpdateButtons();
}

void CReportPage::OnDelete()
{
    if (m_list->count() > 1 && m_list->currentIndex() >= 0) {
        if (AfxMessageBox(ReportText("ids_deleteitem"), MB_YESNO | MB_ICONINFORMATION) == IDYES) {
            // The file goes before the list entry because SelectedPath reads the current item.
            QFile::remove(SelectedPath());
            {
                const QSignalBlocker quiet(m_list);
                m_list->removeItem(m_list->currentIndex());
                m_list->setCurrentIndex(0);
            }
            // The blocked signal cannot report the new selection, so the page is marked modified
            // here. The profile keeps the old name until Apply.
            SetModified(true);
        }
    }
    UpdateButtons();
}

// Removes every template in the folder, the user's clones included, before the defaults are
// installed. The list is then rebuilt from disk and the selection is taken from the stored name
// again.
void CReportPage::OnReset()
{
    if (AfxMessageBox(ReportText("ids_reportresall"), MB_YESNO | MB_ICONINFORMATION) != IDYES)
        return;
    WaitCursor wait;
    DeleteAllOfficeRecoveryLeftovers();
    for (const QString& path : FindReportTemplateFiles(kDocxPattern) + FindReportTemplateFiles(kXlsxPattern))
        QFile::remove(path);
    InstallDefaultReportTemplates(m_shippedFolder);
    FillTemplateList();
}
