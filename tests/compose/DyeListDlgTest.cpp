// The dye list editor over the user's copy of the list (below the test's own
// data folder) and an installed copy beside the test program.

#include "core/AppDataPath.h"
#include "core/SideFile.h"
#include "compose/composite/ColorComposites.h"
#include "compose/composite/DyeListDlg.h"
#include "compose/composite/Dyes.h"
#include "libs/parlo/parlo.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>

namespace {

// Looks up a text by key, so expected messages follow the loaded language file. It needs the
// parlo_init call in SetUp.
QString T(const char* key) { return parlo_string(QString::fromLatin1(key)); }

// The first line is a header and a line of -1 values ends the list. In a dye line the second
// number is the excitation wavelength, followed by red, green, blue and the name. FITC stands
// before DAPI on purpose, so that sorting shows.
const QByteArray kUserList = "Header\r\n"
                             "519\t495\t0\t255\t0\tFITC\r\n"
                             "461\t358\t0\t0\t255\tDAPI\r\n"
                             "-1\t-1\t-1\t-1\t-1";
// Header and dye both differ from the user's list, so a test can tell which file was read.
const QByteArray kInstalledList = "Installed\r\n"
                                  "670\t650\t255\t0\t0\tCy5\r\n"
                                  "-1\t-1\t-1\t-1\t-1";

// Every test starts with both files freshly written and ends with both removed. A test may delete
// them itself, since removing a missing file does no more than return false.
class DyeListDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(SourceDir() + "/res/parlo", "en");
        ASSERT_TRUE(GetAppDataFilePath(m_user, ".dye"));
        ASSERT_TRUE(FindSideFile(m_installed, ".dye"));
        Write(m_user, kUserList);
        Write(m_installed, kInstalledList);
    }
    void TearDown() override
    {
        QFile::remove(m_user);
        QFile::remove(m_installed);
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file gives an empty array, which then fails the comparison with the
    // expected text.
    QByteArray User() const
    {
        QFile file(m_user);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString m_user;
    QString m_installed;
    // Answers message boxes with Yes and keeps their texts, so no test waits for a user.
    MessageBoxRecorder m_boxes{IDYES};
    ColorComposites m_composites;
};

TEST_F(DyeListDlgTest, WavelengthsOutsideTheirRangeAreRefused)
{
    CDialogDyeList d(m_composites.nextNewDye);
    d.show();
    ASSERT_EQ(d.Names()->count(), 2);
    EXPECT_EQ(d.Names()->itemText(0), "DAPI") << "sorted";
    EXPECT_EQ(d.Excitation()->value(), 358);
    d.Excitation()->setValue(900);
    // setValue does not emit editingFinished, so the test sends it to trigger the range check. The
    // spin box itself accepts 900; the dialog reports the limits 300 to 800 and puts 358 back.
    emit d.Excitation()->editingFinished();
    EXPECT_EQ(m_boxes.Texts(),
              QStringList{QString::asprintf(T("ids_intminmax").toUtf8().constData(), 300LL, 800LL)});
    EXPECT_EQ(d.Excitation()->value(), 358);
    EXPECT_FALSE(d.Modified());

    // The hue slider changes the colour.
    d.OnHue(120);
    EXPECT_TRUE(d.Modified());
    // Hue 120 is pure green, and a COLORREF has green in its middle byte.
    EXPECT_EQ(d.EditedColour(), 0x00FF00u);
    if (const QString shots = qEnvironmentVariable("DYE_SHOT_DIR"); !shots.isEmpty())
        d.grab().save(shots + "/dye-list.png");
}

TEST_F(DyeListDlgTest, NewDyesAreNamedUniquelyAndTheFileIsWrittenInOrder)
{
    CDialogDyeList d(m_composites.nextNewDye);
    d.show();
    QStringList offered;
    // One answer for each time the name dialog opens: a name that exists in other letter case, one
    // of 201 characters that is too long, and one that is accepted. Each refusal opens the dialog
    // again with the next number, so a single OnNew uses up 1, 2 and 3.
    QStringList answers{QStringLiteral("fitc"), QString(201, QLatin1Char('x')), QStringLiteral("Alexa 488")};
    const ModalAnswer<CDialogNewDye> answer([&](CDialogNewDye& dialog) {
        offered << dialog.Name();
        dialog.findChild<QLineEdit*>()->setText(answers.takeFirst());
        dialog.accept();
    });
    d.OnNew();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("New Dye 1"), QStringLiteral("New Dye 2"), QStringLiteral("New Dye 3")}));
    EXPECT_EQ(m_composites.nextNewDye, 4) << "the next dialog of the run goes on counting";
    EXPECT_EQ(m_boxes.Texts(), (QStringList{T("ids_extradyeexist"), T("ids_nametolong")}));
    ASSERT_EQ(d.Names()->count(), 3);
    // The file is already rewritten when OnNew returns, with the dyes sorted by name and the
    // user's header kept. The new dye gets its wavelengths and colour from the name dialog's
    // untouched defaults.
    EXPECT_EQ(User(), "Header\r\n"
                      "647\t546\t255\t0\t0\tAlexa 488\r\n"
                      "461\t358\t0\t0\t255\tDAPI\r\n"
                      "519\t495\t0\t255\t0\tFITC\r\n"
                      "-1\t-1\t-1\t-1\t-1");
}

TEST_F(DyeListDlgTest, ReloadAllTakesTheInstalledCopyOnly)
{
    CDialogDyeList d(m_composites.nextNewDye);
    d.show();
    d.OnReloadAll();
    ASSERT_EQ(d.Names()->count(), 1);
    EXPECT_EQ(d.Names()->itemText(0), "Cy5");
    // The user's copy now equals the installed one, header included; FITC and DAPI are gone, not
    // merged in.
    EXPECT_EQ(User(), "Installed\r\n670\t650\t255\t0\t0\tCy5\r\n-1\t-1\t-1\t-1\t-1");
}

TEST_F(DyeListDlgTest, TheCommandNeedsAFileAndNoCompositeWindow)
{
    EXPECT_TRUE(DyeListEditorAllowed(m_composites));
    DibHandle image(CreateCompositeResult(4, 4, 8));
    // Both dye files still exist at this point, so the refusal that follows is due to the open
    // composite window alone.
    ASSERT_TRUE(m_composites.Files().OpenWithImages(nullptr, {{QStringLiteral("a"), image.get(), 0.0}}, nullptr));
    EXPECT_FALSE(DyeListEditorAllowed(m_composites));
    // The window has to be closed before the files are removed; otherwise the last check could not
    // show that missing files are enough to refuse.
    m_composites.Files().Window()->close();
    QFile::remove(m_user);
    QFile::remove(m_installed);
    EXPECT_FALSE(DyeListEditorAllowed(m_composites));
}

} // namespace
