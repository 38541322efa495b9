/*
 * Turns a report template, images and measurement tables into a finished document and hands it to
 * the desktop. Generate resolves the template's path, installs the shipped templates when needed,
 * copies the template to a temporary file, has FillWordReport or FillExcelReport fill that copy
 * and then opens it, so the template itself is just read. The templates are plain files in the
 * user data folder, and the driver's name list and the report popups list that folder anew on each
 * call. Register connects the driver to the report commands, and WatchReportMenus needs the menus
 * to hold their first report item already.
 */
#include "measure/settings/ReportTemplates.h"

#include "core/AppDataPath.h"
#include "core/BrandInfo.h"
#include "core/ErrorBoxes.h"
#include "core/SharedHelpers.h"
#include "core/SideFile.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/MeasureRows.h"
#include "measure/settings/Reports.h"
#include "platform/CommandRouter.h"
#include "platform/FileNames.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "res/CommandIds.h"
#include "view/ReportCommands.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

const QString kReportTemplatesDocxPattern = QStringLiteral("*.docx");
const QString kReportTemplatesXlsxPattern = QStringLiteral("*.xlsx");
const QString kDocxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document");
const QString kXlsxMime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

// Shows the wait cursor while it lives.
class ReportTemplatesWaitCursor
{
public:
    ReportTemplatesWaitCursor()
    {
        // The override cursor belongs to QApplication, so under a plain QCoreApplication neither
        // the constructor nor the destructor touches it.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ReportTemplatesWaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
    // Qt stacks override cursors; a copy of this object would restore one more than was set.
    ReportTemplatesWaitCursor(const ReportTemplatesWaitCursor&) = delete;
    ReportTemplatesWaitCursor& operator=(const ReportTemplatesWaitCursor&) = delete;
};

// Copies a file over `target`; 0 or the errno value of the step that failed.
int CopyFileReplacing(const QString& source, const QString& target)
{
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // An existing target is emptied but keeps its permissions; 0600 applies just to a file created
    // here. After a failed read or write the target holds the part copied so far, which is why
    // Generate removes its copy on error.
    const int out = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        // close() may change errno, so the cause is kept first.
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        // write() may take fewer bytes than asked: if it takes 40000 of 65536, the next pass
        // writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t written = ::write(out, buffer + done, std::size_t(n - done));
            if (written < 0) {
                error = errno;
                break;
            }
            done += written;
        }
        // The break after a failed write leaves just the inner loop; this one ends the copy.
        if (error)
            break;
    }
    ::close(in);
    // A delayed write error may first show up in close(), so its result counts too, but an earlier
    // error takes precedence.
    if (::close(out) != 0 && !error)
        error = errno;
    return error;
}

// Accepts both cases; -1 for other characters makes InstalledTemplateName refuse the whole name.
int HexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    return -1;
}

} // namespace

QString ReportTemplateFolder()
{
    return UserDataFolder();
}

void ListReportTemplates(QStringList& names)
{
    ListUserDataFiles(names, kReportTemplatesDocxPattern);
    ListUserDataFiles(names, kReportTemplatesXlsxPattern);
}

QStringList ListReportTemplates()
{
    QStringList names;
    ListReportTemplates(names);
    return names;
}

QString ShippedReportTemplateFolder()
{
    return ProgramDataFolder(QCoreApplication::applicationDirPath(), QStringLiteral("mso"));
}

std::optional<QString> InstalledTemplateName(const QString& shippedName)
{
    // A name without the "@" is not decoded but must still be a valid file name, since it is
    // joined to the report folder's path.
    if (!shippedName.startsWith(QLatin1Char('@')))
        return IsValidFileName(shippedName) ? std::optional(shippedName) : std::nullopt;
    const qsizetype dot = shippedName.lastIndexOf(QLatin1Char('.'));
    // The "@" sits at index 0, so this catches a name without a dot. With nothing between "@" and
    // the dot the digits are empty, and the check on the decoded name refuses it.
    if (dot < 1)
        return std::nullopt;
    const QString digits = shippedName.mid(1, dot - 1);
    // Pairs of hexadecimal digits, high half first, that make UTF-16LE bytes; the
    // name ends at the first zero character, as the buffer it was decoded into did.
    constexpr qsizetype kMaxBytes = 518;
    if (digits.size() % 2 != 0 || digits.size() / 2 > kMaxBytes)
        return std::nullopt;
    QByteArray bytes;
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
    }
    // An odd byte count lacks the last unit's high byte, which is taken as zero: "@41.docx" gives
    // the byte 41, the unit 0041 and the name "A.docx".
    if (bytes.size() % 2)
        bytes.append('\0');
    QString name;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first: "@41004200.docx" gives the bytes 41 00 42 00, the units 0041
        // and 0042, and so "AB.docx". The quint8 casts keep bytes from 80 upwards from being
        // sign-extended into the other half.
        const char16_t unit = char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    // A decoded name must name a file inside the template folder, nothing else.
    if (name.isEmpty() || !IsValidFileName(name) || name == QLatin1String(".") || name == QLatin1String(".."))
        return std::nullopt;
    return name + shippedName.mid(dot);
}

void InstallReportTemplatesOfType(const QString& shippedFolder, const QString& pattern)
{
    const QString target = ReportTemplateFolder();
    // QDir takes an empty path as the current directory, so without this return the templates
    // would be written there.
    if (target.isEmpty())
        return;
    const QDir shipped(shippedFolder);
    if (!shipped.exists())
        return;
    // QDir matches the pattern without regard to case here. A name that cannot be decoded is
    // skipped and the remaining files are still installed.
    for (const QFileInfo& entry : shipped.entryInfoList({pattern}, QDir::Files)) {
        const std::optional<QString> name = InstalledTemplateName(entry.fileName());
        if (name)
            CopyFileReplacing(entry.filePath(), QDir(target).filePath(*name));
    }
}

void InstallDefaultReportTemplates(const QString& shippedFolder)
{
    InstallReportTemplatesOfType(shippedFolder, kReportTemplatesDocxPattern);
    InstallReportTemplatesOfType(shippedFolder, kReportTemplatesXlsxPattern);
}

void DeleteAllOfficeRecoveryLeftovers()
{
    DeleteOfficeRecoveryLeftovers(true);
    DeleteOfficeRecoveryLeftovers(false);
}

void DeleteOfficeRecoveryLeftovers(bool)
{
}

bool GetWordAutoRecoverPath(QString&)
{
    return false;
}

QString ReportTemplatePath(const QString& folder, const QString* templateName)
{
    const QDir dir(folder);
    // A given name is taken as it stands: no extension is added and the setting is not read.
    if (templateName)
        return dir.filePath(*templateName);
    QString value = AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("Report"), Brand().productName);
    // An empty value would name the folder itself: the product's template stands in.
    if (value.isEmpty())
        value = Brand().productName;
    // "Plan" and "Plan." both become "Plan.docx", "Plan.xlsx" stays, and "a.b" becomes "a.b.docx".
    if (!PathMatchSpecNoCase(value, QStringLiteral("*.docx;*.xlsx")))
        value += value.endsWith(QLatin1Char('.')) ? QStringLiteral("docx") : QStringLiteral(".docx");
    return dir.filePath(value);
}

ReportTemplateDriver::ReportTemplateDriver(const MeasureColumnTable& layout, QString shippedFolder)
    : m_layout(layout), m_shippedFolder(std::move(shippedFolder))
{
}

ReportTemplateDriver::~ReportTemplateDriver()
{
    // If another driver has been registered since, its registration is left alone.
    if (ReportDriver() == this)
        SetReportDriver(nullptr);
}

void ReportTemplateDriver::Register()
{
    SetReportDriver(this);
    DeclareCommandHandlers(ID_MEASURE_REPORT, ID_MEASURE_REPORT);
    DeclareCommandHandlers(ID_FILE_REPORT_FIRST, ID_FILE_REPORT_LAST);
}

void ReportTemplateDriver::Generate(const std::vector<DibHandle>& images, const std::vector<MeasureRowTable>& tables,
                                    const QString* templateName) const
{
    const QString folder = ReportTemplateFolder();
    if (folder.isEmpty())
        return;
    // A named template does not depend on the setting. For the default one, an empty setting
    // installs the shipped set first, so that the product's template, to which ReportTemplatePath
    // falls back, can be there.
    if (!templateName) {
        const QString value = AppProfile().GetString(QStringLiteral("Settings"), QStringLiteral("Report"), Brand().productName);
        if (value.isEmpty()) {
            ReportTemplatesWaitCursor wait;
            DeleteAllOfficeRecoveryLeftovers();
            InstallDefaultReportTemplates(m_shippedFolder);
        }
    }
    const QString path = ReportTemplatePath(folder, templateName);
    const bool excel = PathMatchSpecNoCase(path, kReportTemplatesXlsxPattern);

    const QFileInfo info(path);
    // exists() is false for a link whose target is missing; isSymLink() sends such a link to the
    // message below instead of to the installation. A folder of that name ends there too, as
    // isFile() is false for it.
    if (info.exists() || info.isSymLink()) {
        QFile probe(path);
        if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
            AfxMessageBox(parlo_string(QStringLiteral("ids_reportdenied")) + QLatin1Char('\n') + path, MB_ICONEXCLAMATION);
            return;
        }
    } else {
        // If the shipped set does not contain the template either, the path is still missing and
        // CopyFileReplacing below reports it.
        InstallDefaultReportTemplates(m_shippedFolder);
    }

    // The copy stays: the application it is handed to opens it after we are done.
    QTemporaryFile copy(QDir(QDir::tempPath()).filePath(QStringLiteral("TMPXXXXXX") + (excel ? QStringLiteral(".xlsx") : QStringLiteral(".docx"))));
    // open() creates the file under a unique name. The extension follows the X's, so it survives
    // and the copy keeps the template's kind.
    if (!copy.open()) {
        ShowLastErrorBox();
        return;
    }
    copy.setAutoRemove(false);
    const QString copyPath = copy.fileName();
    copy.close();
    if (const int error = CopyFileReplacing(path, copyPath)) {
        QFile::remove(copyPath);
        // Removing the file may change errno, so the copy's error is put back for the message box.
        errno = error;
        ShowLastErrorBox();
        return;
    }

    QString failure;
    bool filled = false;
    {
        // The wait cursor ends with this block, before a message box can appear.
        ReportTemplatesWaitCursor wait;
        // The fillers only read the images.
        std::vector<PackedDib*> pictures;
        pictures.reserve(images.size());
        for (const DibHandle& image : images)
            pictures.push_back(image.get());
        // Taken once, so all date and time marks of a report show the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        filled = excel ? FillExcelReport(copyPath, pictures, m_layout, tables, now, &failure)
                       : FillWordReport(copyPath, pictures, m_layout, tables, now, &failure);
    }
    if (!filled) {
        AfxMessageBox(failure, MB_ICONEXCLAMATION);
        return;
    }
    switch (OpenWithDesktop(copyPath, excel ? kXlsxMime : kDocxMime)) {
    case DesktopOpenResult::Opened:
        break;
    case DesktopOpenResult::NoHandler:
        AfxMessageBox(parlo_string(excel ? QStringLiteral("ids_noexcel") : QStringLiteral("ids_noword")), MB_ICONEXCLAMATION);
        break;
    case DesktopOpenResult::Failed:
        ShowLastErrorBox();
        break;
    }
}

void ReportTemplateDriver::Run(std::vector<DibHandle> images, const std::vector<MeasureRowTable>& tables,
                               const QString* templateName)
{
    Generate(images, tables, templateName);
}

QStringList ReportTemplateDriver::TemplateNames() const
{
    return ListReportTemplates();
}

void BuildReportMenu(QMenu* popup, bool enabled)
{
    if (popup)
        FillReportPopup(popup, ListReportTemplates(), enabled);
}

void WatchReportMenus()
{
    QAction* first = AppCommands().FindAction(ID_FILE_REPORT_FIRST);
    if (!first)
        return;
    // An action can also sit in toolbars and other widgets; the cast below keeps just the menus.
    for (QObject* holder : first->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(holder);
        // The property marks a menu that is already connected, so calling this function again does
        // not rebuild it twice per opening.
        if (!menu || menu->property("norvaneReportMenu").toBool())
            continue;
        menu->setProperty("norvaneReportMenu", true);
        // The menu is also the connection's context object, so the connection ends with it and the
        // captured pointer stays valid while the lambda can run.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
            CommandUi ui(ID_FILE_REPORT_FIRST);
            // The items are greyed when no update handler answers as well as when one disables the
            // command.
            const bool enabled = AppCommands().RunUpdate(ui) && ui.IsEnabled();
            BuildReportMenu(menu, enabled);
        });
    }
}

