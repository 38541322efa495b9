// The image windows' report commands: the image as rendered for export and its
// measurement rows fill a copy of the template, which the desktop then opens.

#include "libs/tessaro/Tessaro.h"
#include "measure/settings/ReportTemplates.h"
#include "platform/CommandRouter.h"
#include "platform/ProfileStore.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/DocxDocument.h"
#include "platform/ooxml/OoxmlPackage.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "res/CommandIds.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// A Word document of one paragraph.
bool MakeDocument(const QString& path, const QString& text)
{
    // The content-types part and the main document part are the whole package; its single run
    // holds the text in one w:t element. The text goes into the XML unescaped, so callers must
    // pass none of the markup characters such as & or <.
    OoxmlPackage package;
    package.SetPart(QStringLiteral("[Content_Types].xml"),
                    "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>");
    package.SetPart(QStringLiteral("word/document.xml"),
                    (QStringLiteral("<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                                    "<w:body><w:p><w:r><w:t>%1</w:t></w:r></w:p></w:body></w:document>").arg(text)).toUtf8());
    return package.Save(path);
}

// The ordinary edition as its start-up assembles it, with a template of its own and
// the desktop's opening of files recorded.
class ReportCommandsTest : public OrdinaryProgramTest
{
protected:
    void SetUp() override
    {
        // The base fixture decides whether the program can run here, so its skip has to be checked
        // before anything global is replaced.
        OrdinaryProgramTest::SetUp();
        if (IsSkipped())
            return;
        // The handler captures this fixture, so it must be replaced before the fixture is
        // destroyed, which TearDown does. Returning true reports success without launching a
        // desktop program.
        m_previousOpen = SetShellOpenHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
        // A fixed answer for every type keeps the result independent of which office programs the
        // machine has installed.
        m_previousQuery = SetMimeDefaultQuery([](const QString&) { return QStringLiteral("office.desktop"); });
        ASSERT_TRUE(MakeDocument(QDir(ReportTemplateFolder()).filePath(QStringLiteral("Lab.docx")), QStringLiteral("Year {{YYYY}}")));
        // The value is the template's file name without .docx, so it has to change together with
        // the file created above.
        AppProfile().WriteString(QStringLiteral("Settings"), QStringLiteral("Report"), QStringLiteral("Lab"));
    }
    void TearDown() override
    {
        OrdinaryProgramTest::TearDown();
        SetShellOpenHandler(m_previousOpen);
        SetMimeDefaultQuery(m_previousQuery);
        AppProfile().DeleteEntry(QStringLiteral("Settings"), QStringLiteral("Report"));
        QFile::remove(QDir(ReportTemplateFolder()).filePath(QStringLiteral("Lab.docx")));
        for (const QString& path : m_opened)
            QFile::remove(path);
    }

    QTemporaryDir m_dir;
    MessageBoxRecorder m_boxes;
    ShellOpenHandler m_previousOpen;
    MimeDefaultQuery m_previousQuery;
    QStringList m_opened;
};

TEST_F(ReportCommandsTest, CurrentReportOnAnImageWindowOpensAFilledCopy)
{
    DibHandle image(DibCreate(20, 10, 24));
    ImageFileInfo info;
    ClearImageFileInfo(info);
    const QString path = m_dir.filePath(QStringLiteral("image.bmp"));
    // The image goes through a real file because OpenImage takes a path; the report command then
    // acts on the window this opens.
    ASSERT_EQ(Tessaro_Save(path, image.get(), &info), 1);
    ASSERT_NE(Program::OpenImage(path), nullptr);
    ASSERT_TRUE(Program::RunCommand(ID_MEASURE_REPORT));
    // Fatal, since front() on an empty list below would be undefined.
    ASSERT_EQ(m_opened.size(), 1);
    // The TMP prefix and the .docx ending together show that a temporary copy was opened and not
    // Lab.docx itself.
    EXPECT_TRUE(QFileInfo(m_opened.front()).fileName().startsWith(QLatin1String("TMP")));
    EXPECT_TRUE(m_opened.front().endsWith(QLatin1String(".docx")));
    DocxDocument filled;
    ASSERT_TRUE(filled.Open(m_opened.front()));
    // In 2031, for example, {{YYYY}} gives "Year 2031", and Text() ends the paragraph with a line
    // feed.
    EXPECT_EQ(filled.Text(), QStringLiteral("Year %1\n").arg(QDate::currentDate().year()));

    // Entry n of the report popup names the template.
    m_opened.clear();
    ASSERT_TRUE(Program::RunCommand(ID_FILE_REPORT_FIRST));
    EXPECT_EQ(m_opened.size(), 1);
    // The recorder lives as long as the fixture, so this covers both commands.
    EXPECT_TRUE(m_boxes.Texts().isEmpty());
}

} // namespace
