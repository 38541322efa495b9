#pragma once
// The Word and Excel report templates of the user's report folder, the report
// driver that fills a copy of one and hands it to the desktop's application, the
// shipped templates and the File menu's report popup.

#include "imaging/PackedDib.h"
#include "view/ReportCommands.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QMenu;
struct MeasureColumnTable;
struct MeasureRowTable;

// The folder where the user's report templates live (the user data folder).
QString ReportTemplateFolder();
// Appends the names of the templates in the user's report folder: "*.docx", then
// "*.xlsx", each group in the order the file system lists them.
void ListReportTemplates(QStringList& names);
QStringList ListReportTemplates();

// The folder "mso" of the program's data, where the shipped templates lie: beside
// the program's folder in a build, in its data folder once installed.
QString ShippedReportTemplateFolder();
// The name a shipped file is installed under: an "@" name's hexadecimal digits
// before its last dot read as UTF-16LE, with the file's extension; other names as
// they are. Nothing for a name that cannot be decoded or is no valid file name.
std::optional<QString> InstalledTemplateName(const QString& shippedName);
// Copies the templates of the shipped folder matching the pattern into the report
// folder, replacing files of the same name.
void InstallReportTemplatesOfType(const QString& shippedFolder, const QString& pattern);
// "*.docx", then "*.xlsx".
void InstallDefaultReportTemplates(const QString& shippedFolder);

// Office keeps no recovery folder here, so there is nothing to clean: these do
// nothing.
void DeleteAllOfficeRecoveryLeftovers();
void DeleteOfficeRecoveryLeftovers(bool word);
bool GetWordAutoRecoverPath(QString& path);

// The template of a report: folder/name when a name is given, else the name in
// ("Settings", "Report"), ".docx" added when it names neither kind; the product's
// ".docx" when that value is empty.
QString ReportTemplatePath(const QString& folder, const QString* templateName);

// The report driver of the image windows and the thumbnail strip. A report is made
// of the images and the measurement tables (table t for image t) from the named
// template, or the default one; the shipped templates are installed first when
// the default is unset or the template is missing. Every failure ends in one
// message. The reports follow the column layout the driver is made with, which
// outlives it. Start-up makes the program's driver and registers it; a test makes
// its own.
class ReportTemplateDriver final : public IReportDriver
{
public:
    explicit ReportTemplateDriver(const MeasureColumnTable& layout,
                                  QString shippedFolder = ShippedReportTemplateFolder());
    // Unregisters the driver when it is the registered one.
    ~ReportTemplateDriver() override;
    ReportTemplateDriver(const ReportTemplateDriver&) = delete;
    ReportTemplateDriver& operator=(const ReportTemplateDriver&) = delete;

    // The image windows' report commands go to this driver.
    void Register();

    void Generate(const std::vector<DibHandle>& images, const std::vector<MeasureRowTable>& tables,
                  const QString* templateName) const;
    // Generate on images it takes over and frees when done. The caller keeps the
    // tables.
    void Run(std::vector<DibHandle> images, const std::vector<MeasureRowTable>& tables,
             const QString* templateName) override;
    QStringList TemplateNames() const override;

private:
    const MeasureColumnTable& m_layout;
    QString m_shippedFolder;
};

// The popup's template items: one per template (ID_FILE_REPORT_FIRST + i, "&" doubled),
// greyed when not enabled; one disabled "None" item when there is none.
void BuildReportMenu(QMenu* popup, bool enabled);
// Rebuilds every popup that holds the first template item each time it opens,
// enabled as the commands' update handlers decide.
void WatchReportMenus();
