// The update check against a manifest on a loopback server: downloads, their
// verification and record, the offer at the next start, and every way it refuses.

#include "core/BrandInfo.h"
#include "core/BrandStartup.h"
#include "libs/parlo/parlo.h"
#include "platform/KnownFolders.h"
#include "platform/RegistryFile.h"
#include "platform/ShellOpen.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestEnvironment.h"
#include "tools/brandfile/BrandKeyPair.h"
#include "tools/brandfile/ManifestSigner.h"
#include "update/AboutDlg.h"
#include "update/CurlLibrary.h"
#include "update/DlGetProgressDlg.h"
#include "update/Updater.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QRegularExpression>

#include <chrono>
#include <thread>

namespace {

// Gives 32 lower-case digits, the form the updater's record uses. Being shorter than a SHA-256,
// the result also serves as a malformed sha256 in a manifest.
QString Md5Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// Gives the 64 lower-case digits that a manifest entry needs to be accepted.
QString Sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// The key pair that signs the test's manifests, and one the program does not know.
const BrandKeyPair& UpdateKey()
{
    // Generated on the first call and kept for the whole process, so the key SetUp puts into the
    // brand and the key that signs a manifest later are the same pair.
    static const BrandKeyPair pair = [] {
        QString error;
        return *BrandKeyPair::Generate(error);
    }();
    return pair;
}
const BrandKeyPair& OtherKey()
{
    // A separate static with its own generated pair, so its signatures are well formed but do not
    // fit the key in the brand.
    static const BrandKeyPair pair = [] {
        QString error;
        return *BrandKeyPair::Generate(error);
    }();
    return pair;
}

// Builds repeatable content whose digest depends on the fill character. Each 97th byte holds the
// low byte of its own index, for example 35 at index 291 (291 - 256), so bytes written at a
// shifted position change the content as well.
QByteArray Installer(char fill, int size = 70000)
{
    QByteArray data(size, fill);
    for (int i = 0; i < size; i += 97)
        data[i] = char(i & 0xFF);
    return data;
}

// Holds the attributes of one manifest element, and serves for the root and for its children.
struct Entry
{
    // In the root this is the version on offer. In a child it is a pattern such as "2.3.*" that
    // the running version has to match.
    QString ver;
    QString sha256;
    // A bare file name, requested from the folder the manifest came from: beside
    // /update/version.xml it becomes /update/norvane-2.4.tar.gz. A name with a folder in it is
    // refused.
    QString setup;
};

// Values go into the XML unescaped, so they must not hold quotes, ampersands or angle brackets.
// Without children the root element is simply left empty.
QByteArray Manifest(const Entry& root, const std::vector<Entry>& children = {})
{
    QByteArray xml = QStringLiteral("<?xml version=\"1.0\"?>\n<version ver=\"%1\" sha256=\"%2\" setup=\"%3\">\n")
                         .arg(root.ver, root.sha256, root.setup)
                         .toUtf8();
    for (const Entry& c : children)
        xml += QStringLiteral("  <update ver=\"%1\" sha256=\"%2\" setup=\"%3\"/>\n").arg(c.ver, c.sha256, c.setup).toUtf8();
    return xml + "</version>\n";
}

// Runs whole program starts against a server inside the test process. Serve and ServeFile set the
// answers, Start builds a new updater and runs its check to the end, and the log, the record and
// the download folder show the result. Those three live on disk and outlast an updater, which is
// how a second Start sees what the first one left behind.
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the log path below is asked from the updater.
        Make(QStringLiteral("2.3"));
        // The folder and the record may still hold the results of an earlier test, which would
        // count as a waiting installer.
        QDir(DownloadFolder()).removeRecursively();
        QFile::remove(dvupdate::RegistryFilePath());
        QDir().mkpath(QFileInfo(m_updater->LogFilePath()).path());
        QFile log(m_updater->LogFilePath());
        // The updater writes its log only if the file exists, so it is created here. Opening it
        // for writing also empties it, which removes lines of earlier tests and of the updater
        // made above.
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        ASSERT_TRUE(m_server.IsListening());
        // The brand file names the key that signs the manifests.
        Brand().updateKey = QString::fromLatin1(UpdateKey().PublicRecord().toHex());
    }
    void TearDown() override
    {
        // The brand is shared by the whole process, so the key must not stay behind for later
        // tests.
        Brand().updateKey = QString();
        m_updater.reset();
    }

    // The updater of a run of `running`, on the test's clock, its check run at once.
    void Make(const QString& running)
    {
        // The new updater is built before the assignment destroys the old one, so both exist for a
        // moment.
        m_updater = std::make_unique<Updater>(QStringLiteral("Norvane"), running);
        // The clock reads m_now at each call, so a test moves time by changing the field, even for
        // an updater already made.
        m_updater->SetClock([this] { return m_now; });
        // Running the body in the calling thread means that Update returns after the check has
        // ended, so the tests can look at files and log lines without waiting. The counter shows
        // whether a check was started at all.
        m_updater->SetThreadStart([this](std::function<void()> body) {
            ++m_threads;
            body();
        });
    }

    // Spells out the expected location instead of asking the updater, so a change of the folder
    // shows up as a failure.
    static QString DownloadFolder() { return LocalAppDataFolder() + QStringLiteral("/dvupdate/Norvane"); }
    QString ManifestUrl() const { return m_server.Url(QStringLiteral("update/version.xml")); }
    // The manifest signed with the brand's update key.
    void Serve(const QByteArray& manifest) { ServeAsIs(SignManifest(UpdateKey(), manifest)); }
    // Takes the bytes unchanged, for manifests that are unsigned, altered or signed with another
    // key. A later call replaces the answer for the same path.
    void ServeAsIs(const QByteArray& manifest) { m_server.SetAnswer("/update/version.xml", HttpAnswer{200, manifest}); }
    void ServeFile(const QString& name, HttpAnswer answer) { m_server.SetAnswer("/update/" + name, std::move(answer)); }

    // One program start: its updater, then the check (run at once by the test's thread start).
    void Start(const QString& running, const QString& url = QString())
    {
        Make(running);
        // Tests for null, not for empty: the default argument selects the test server, while any
        // given text, such as "0", is passed on as it is.
        m_updater->Update(url.isNull() ? ManifestUrl() : url);
    }
    // Returns an empty list when the log cannot be opened, so a missing file looks like a log
    // without lines.
    QStringList LogLines() const
    {
        QFile log(m_updater->LogFilePath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // "(line): text" -> "text"
        for (QString& line : lines)
            line.remove(QRegularExpression(QStringLiteral("^\\(\\d+\\): ")));
        return lines;
    }
    // Compares whole lines, not parts of them. The fixture empties the log only in SetUp, so a
    // line from an earlier Start of the same test can also match.
    bool Logged(const QString& text) const { return LogLines().contains(text); }
    std::optional<RegValue> Record(const QString& name) const
    {
        // The store is opened anew for each question, so the answer reflects what the updater has
        // written to disk by then. A missing value gives nullopt, which must be ruled out before
        // the result is dereferenced.
        RegistryFile store(dvupdate::RegistryFilePath());
        return store.Value(m_updater->RegistryKey(), name);
    }
    int InstallerRequests(const QByteArray& path) const
    {
        int count = 0;
        // Adds the comparison's result, 1 for an equal path and 0 otherwise. Resumed and repeated
        // requests for a file count separately.
        for (const auto& r : m_server.Log())
            count += r.path == path;
        return count;
    }
    // A verified 2.4 installer downloaded by a run of 2.3.
    QByteArray DownloadVersion24()
    {
        // The answers set here stay on the server, so a further Start meets the same manifest and
        // confirms the installer instead of fetching it.
        const QByteArray installer = Installer('a');
        Serve(Manifest({"2.4", Sha256Hex(installer), "norvane-2.4.tar.gz"}));
        ServeFile("norvane-2.4.tar.gz", HttpAnswer{200, installer});
        Start("2.3");
        return installer;
    }

    // Declared before the updater and therefore destroyed after it.
    LocalHttpServer m_server;
    std::unique_ptr<Updater> m_updater;
    // Seconds, starting at a fixed value so that record ages come out the same on each run.
    std::int64_t m_now = 1700000000;
    // Counts over all updaters of a test, since Make does not reset it.
    int m_threads = 0;
};

TEST_F(UpdaterTest, ANewerVersionIsDownloadedVerifiedAndRecorded)
{
    const QByteArray installer = DownloadVersion24();
    QFile file(DownloadFolder() + "/norvane-2.4.tar.gz");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), installer);
    // The transfer goes to a ".part" file, which takes the final name once the digest fits, so
    // none may be left after success.
    EXPECT_FALSE(QFile::exists(DownloadFolder() + "/norvane-2.4.tar.gz.part"));
    EXPECT_EQ(Record("version")->string, "2.4");
    // The manifest names the file by SHA-256, while the record keeps an MD5 of the same bytes.
    EXPECT_EQ(Record("md5")->string, Md5Hex(installer));
    EXPECT_EQ(Record("setup")->string, "norvane-2.4.tar.gz");
    // The time is stored as 32 bits; 1700000000 fits, as the largest value is 4294967295.
    EXPECT_EQ(Record("time")->dword, std::uint32_t(m_now));
    EXPECT_TRUE(Logged("download_file: finished")) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(Logged("update_url: whole setup, setup = norvane-2.4.tar.gz, newver = 2.4"));
    EXPECT_FALSE(m_updater->ReadyFlag()) << "a fresh download is offered only from the next start";

    // Each line carries the source line of its logging statement.
    QFile log(m_updater->LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Reads the raw file, because LogLines would strip the very prefix that is checked here.
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QRegularExpression(QStringLiteral("^\\(\\d+\\): download_file: finished\\r?$"),
                                                 QRegularExpression::MultilineOption)));
    for (const auto& request : m_server.Log()) {
        EXPECT_EQ(request.userAgent, "dvupdate");
        EXPECT_TRUE(request.head.contains("Cache-Control: no-cache"));
    }
}

TEST_F(UpdaterTest, WithoutTheLogFileNothingIsWritten)
{
    // Takes away the file SetUp created. The updater must neither create it again nor let its
    // absence stop the download.
    QFile::remove(m_updater->LogFilePath());
    DownloadVersion24();
    EXPECT_FALSE(QFile::exists(m_updater->LogFilePath()));
    EXPECT_EQ(Record("version")->string, "2.4");
}

TEST_F(UpdaterTest, TheNextStartOffersAConfirmedInstallerAndStartsIt)
{
    DownloadVersion24();
    // One hour is well inside the 56 hours a record lasts, so the installer still counts as
    // waiting.
    m_now += 3600;
    Start("2.3");
    const QString path = DownloadFolder() + "/norvane-2.4.tar.gz";
    EXPECT_TRUE(Logged("check_exist: ok, " + path));
    EXPECT_TRUE(Logged("update_url: need not, existversion = 2.4, newver = 2.4"));
    EXPECT_EQ(InstallerRequests("/update/norvane-2.4.tar.gz"), 1) << "nothing downloaded again";
    UpdateReady ready;
    m_updater->GetReady(&ready);
    EXPECT_EQ(QString::fromUtf16(ready.version), "2.4");
    EXPECT_EQ(QString::fromUtf16(ready.path), path);

    QStringList opened;
    // The handler records the path instead of opening it. It is global and refers to the local
    // list, so the previous one has to be put back before the list goes away.
    const ShellOpenHandler previous = SetShellOpenHandler([&](const QString& p) {
        opened << p;
        return true;
    });
    // Execute gives 33 when the handler reports success and -1 when there is nothing to start.
    // Success also removes the record, which is why the second call below gives -1.
    EXPECT_EQ(m_updater->Execute(), 33);
    SetShellOpenHandler(previous);
    EXPECT_EQ(opened, QStringList{path});
    EXPECT_FALSE(Record("version"));
    EXPECT_TRUE(Logged("dvupdate_execute: execute ok, " + path));
    EXPECT_EQ(m_updater->Execute(), -1) << "the record is gone";
}

TEST_F(UpdaterTest, TheAboutBoxOffersTheConfirmedInstaller)
{
    DownloadVersion24();
    m_now += 60;
    Start("2.3");
    QStringList opened;
    const ShellOpenHandler previous = SetShellOpenHandler([&](const QString& p) {
        opened << p;
        return true;
    });
    // The brand's address is plain http, as the test server's: the offer says so.
    parlo_init(SourceDir() + QStringLiteral("/res/parlo"), QStringLiteral("en"));
    Brand().updateAddress = ManifestUrl();
    CAboutDlg dialog(nullptr, nullptr, m_updater.get());
    dialog.show();
    QCoreApplication::processEvents();
    // Emptied before the first assertion that can leave the test, so the address cannot reach
    // later tests. The box has already been built and shown with it.
    Brand().updateAddress = QString();
    ASSERT_FALSE(dialog.UpgradeButton()->isHidden());
    EXPECT_EQ(dialog.UpgradeButton()->text(), "Software upgrade");
    EXPECT_TRUE(dialog.UpgradeButton()->toolTip().contains("unprotected (http)"))
        << dialog.UpgradeButton()->toolTip().toStdString();
    QTest::mouseClick(dialog.UpgradeButton(), Qt::LeftButton);
    SetShellOpenHandler(previous);
    EXPECT_EQ(opened, QStringList{DownloadFolder() + "/norvane-2.4.tar.gz"});
    EXPECT_FALSE(Record("version"));
    EXPECT_TRUE(dialog.isVisible()) << "the box stays open";
}

TEST_F(UpdaterTest, AWrongDigestKeepsNothingStartsNothingAndSparesAnInstallerOfTheSameName)
{
    const QByteArray installer = Installer('b');
    // An older installer under the final name, with another size and fill, so that overwriting it
    // would be noticed.
    const QByteArray older = Installer('o', 5000);
    QDir().mkpath(DownloadFolder());
    QFile existing(DownloadFolder() + "/norvane-2.4.tar.gz");
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(older);
    existing.close();

    // The digest belongs to other data, so the transfer itself succeeds and the check afterwards
    // has to reject it.
    Serve(Manifest({"2.4", Sha256Hex("something else"), "norvane-2.4.tar.gz"}));
    ServeFile("norvane-2.4.tar.gz", HttpAnswer{200, installer});
    Start("2.3");
    EXPECT_TRUE(Logged("download_file: bad sha256, the installer is not the one the manifest names"));
    EXPECT_FALSE(Record("version"));
    EXPECT_FALSE(QFile::exists(DownloadFolder() + "/norvane-2.4.tar.gz.part"));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    // The old file survives because the rejected download never got beyond its ".part" name.
    EXPECT_EQ(existing.readAll(), older);

    // Nothing is offered or started at the next start.
    m_now += 60;
    Start("2.3");
    QStringList opened;
    const ShellOpenHandler previous = SetShellOpenHandler([&](const QString& p) {
        opened << p;
        return true;
    });
    EXPECT_EQ(m_updater->Execute(), -1);
    SetShellOpenHandler(previous);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(UpdaterTest, OnlyAManifestSignedWithTheUpdateKeyIsBelieved)
{
    const QByteArray installer = Installer('s');
    ServeFile("norvane-2.4.tar.gz", HttpAnswer{200, installer});
    const QByteArray manifest = Manifest({"2.4", Sha256Hex(installer), "norvane-2.4.tar.gz"});
    const QByteArray good = SignManifest(UpdateKey(), manifest);
    QByteArray changed = good;
    // Changes the version and keeps the signature made for the old text. Both versions have the
    // same length, so nothing else moves.
    changed.replace("ver=\"2.4\"", "ver=\"2.5\"");
    QByteArray otherBlock = good;
    // Finds the last two hex digits before the closing " -->", which are one byte of the
    // signature. They become "00", or "01" if they were "00" already, so the byte differs in
    // either case.
    const qsizetype lastDigits = otherBlock.lastIndexOf(" -->") - 2;
    otherBlock.replace(lastDigits, 2, otherBlock.mid(lastDigits, 2) == "00" ? "01" : "00");
    const QString notSigned = "update_url: refused, the manifest is not signed, url = " + ManifestUrl();
    const QString notVerified = "update_url: refused, the manifest's signature does not verify, url = " + ManifestUrl();
    // A manifest without a signature gets its own log line; a signature that is present but does
    // not fit gets the other. Text added behind the signature counts as not fitting, even though
    // the signed part is unchanged.
    const struct
    {
        const char* name;
        QByteArray served;
        QString logged;
    } rows[] = {
        {"signed with another key", SignManifest(OtherKey(), manifest), notVerified},
        {"unsigned, from an older server", manifest, notSigned},
        {"changed after signing", changed, notVerified},
        {"another block", otherBlock, notVerified},
        {"something after the signature", good + "<version ver=\"9.9\"/>\n", notVerified},
        {"a signature that is no block", manifest + "<!-- signature: 00ff -->\n", notVerified},
    };
    QStringList opened;
    const ShellOpenHandler previous = SetShellOpenHandler([&](const QString& p) {
        opened << p;
        return true;
    });
    for (const auto& row : rows) {
        ServeAsIs(row.served);
        Start("2.3");
        EXPECT_TRUE(Logged(row.logged)) << row.name << "\n" << LogLines().join('\n').toStdString();
        EXPECT_FALSE(Record("version")) << row.name;
        // Execute runs after each refusal, to show that no row leaves something that could be
        // started.
        EXPECT_EQ(m_updater->Execute(), -1) << row.name;
    }
    // Checked after all rows: the signature is judged before any installer is requested.
    EXPECT_EQ(InstallerRequests("/update/norvane-2.4.tar.gz"), 0);
    EXPECT_TRUE(opened.isEmpty());

    // Signed with the key the brand file names: downloaded, then offered and started.
    ServeAsIs(good);
    Start("2.3");
    EXPECT_TRUE(Logged("download_file: finished")) << LogLines().join('\n').toStdString();
    // A second start is needed because the fresh download is offered only after a later check has
    // confirmed it.
    m_now += 60;
    Start("2.3");
    EXPECT_EQ(m_updater->Execute(), 33);
    SetShellOpenHandler(previous);
    EXPECT_EQ(opened, QStringList{DownloadFolder() + "/norvane-2.4.tar.gz"});
}

TEST_F(UpdaterTest, WithoutAKeyInTheBrandFileTheBuildsKeyChecks)
{
    BrandKeyPair development;
    QString error;
    ASSERT_TRUE(development.Load(SourceDir() + "/tools/brandfile/dev/development.key", error)) << error.toStdString();
    // Compares the development key with the key built into the program, over the length of the
    // record. With a different built-in key the manifest signed below could not verify, so the
    // test is skipped instead of failing.
    if (development.PublicRecord() !=
        QByteArray(reinterpret_cast<const char*>(ProgramBrandKey()), development.PublicRecord().size()))
        GTEST_SKIP() << "this build holds another brand key";
    // Removes the key SetUp placed in the brand, so the check falls back to the built-in one.
    Brand().updateKey = QString();
    const QByteArray installer = Installer('d');
    ServeFile("norvane-2.4.tar.gz", HttpAnswer{200, installer});
    const QByteArray manifest = Manifest({"2.4", Sha256Hex(installer), "norvane-2.4.tar.gz"});
    // The key that is accepted in the other tests must be refused now, because it is no longer
    // named in the brand.
    ServeAsIs(SignManifest(UpdateKey(), manifest));
    Start("2.3");
    EXPECT_FALSE(Record("version"));
    ServeAsIs(SignManifest(development, manifest));
    Start("2.3");
    EXPECT_TRUE(Record("version"));
}

TEST_F(UpdaterTest, RedirectsGoToWebAddressesOnly)
{
    // The redirect points to a local file. The fetch has to end as a failure and not return that
    // file's content as a manifest.
    m_server.SetAnswer("/update/version.xml", HttpAnswer{302, {}, HttpAnswer::Length::Zero, true, -1, false, 0,
                                                         "Location: file:///etc/passwd\r\n"});
    Start("2.3");
    EXPECT_TRUE(Logged("get_http_file: failed, url = " + ManifestUrl()));
    EXPECT_FALSE(dvupdate::IsUnprotectedAddress("https://updates.example/version.xml"));
    EXPECT_TRUE(dvupdate::IsUnprotectedAddress("HTTP://updates.example/version.xml"));
}

TEST_F(UpdaterTest, AManifestFetchFailsOnABadAnswer)
{
    const QByteArray manifest = Manifest({"2.4", Sha256Hex("x"), "setup.tar.gz"});
    // A usable answer needs status 200, a Content-Length above zero, at most 1 MiB and a complete
    // body. The fourth row adds 1 << 20 = 1048576 spaces to the manifest and so passes the limit
    // by the manifest's own length. The manifests are unsigned, which does not matter because the
    // fetch fails first.
    const struct
    {
        const char* name;
        HttpAnswer answer;
    } rows[] = {
        {"no Content-Length", HttpAnswer{200, manifest, HttpAnswer::Length::Missing}},
        {"Content-Length 0", HttpAnswer{200, manifest, HttpAnswer::Length::Zero}},
        {"status 404", HttpAnswer{404, manifest}},
        {"above 1 MiB", HttpAnswer{200, manifest + QByteArray(1 << 20, ' ')}},
        {"cut half-way", HttpAnswer{200, manifest, HttpAnswer::Length::Exact, true, manifest.size() / 2}},
    };
    for (const auto& row : rows) {
        m_server.SetAnswer("/update/version.xml", row.answer);
        Start("2.3");
        EXPECT_TRUE(Logged("get_http_file: failed, url = " + ManifestUrl())) << row.name;
        EXPECT_TRUE(Logged("update_url: error")) << row.name;
        EXPECT_EQ(InstallerRequests("/update/setup.tar.gz"), 0) << row.name;
    }
}

TEST_F(UpdaterTest, ChildEntriesServeTheRunningVersions)
{
    const QByteArray whole = Installer('w');
    const QByteArray first = Installer('1');
    const QByteArray second = Installer('2');
    ServeFile("whole.tar.gz", HttpAnswer{200, whole});
    ServeFile("first.tar.gz", HttpAnswer{200, first});
    ServeFile("second.tar.gz", HttpAnswer{200, second});
    // The root's setup is the fallback when no child can be used for the running version.
    const Entry root{"2.4", Sha256Hex(whole), "whole.tar.gz"};
    // The running version is 2.3.145.7. Both "2.?.*" and "2.3.*" match it, and the later entry
    // wins. A child with a digest of 63 digits or a setup outside the folder is passed over, and
    // the check goes on with the whole setup.
    const struct
    {
        const char* name;
        std::vector<Entry> children;
        const char* expected;
    } rows[] = {
        {"a matching child", {{"2.3.*", Sha256Hex(first), "first.tar.gz"}}, "first.tar.gz"},
        {"the later of two",
         {{"2.?.*", Sha256Hex(first), "first.tar.gz"}, {"2.3.*", Sha256Hex(second), "second.tar.gz"}},
         "second.tar.gz"},
        {"a 63-character sha256", {{"2.3.*", Sha256Hex(first).left(63), "first.tar.gz"}}, "whole.tar.gz"},
        {"no match", {{"2.4.*", Sha256Hex(first), "first.tar.gz"}}, "whole.tar.gz"},
        {"a setup leaving the folder", {{"2.3.*", Sha256Hex(first), "../first.tar.gz"}}, "whole.tar.gz"},
    };
    for (const auto& row : rows) {
        // Without this, the record of the previous row would count as a waiting installer and
        // could stop the next download.
        QDir(DownloadFolder()).removeRecursively();
        QFile::remove(dvupdate::RegistryFilePath());
        Serve(Manifest(root, row.children));
        Start("2.3.145.7");
        // The condition turns a missing record into an empty text, so the row fails with its name
        // instead of dereferencing an empty optional.
        EXPECT_EQ(Record("setup") ? Record("setup")->string : QString(), row.expected) << row.name;
        EXPECT_TRUE(QFile::exists(DownloadFolder() + '/' + row.expected)) << row.name;
    }
}

TEST_F(UpdaterTest, AMalformedManifestEndsTheCheck)
{
    const struct
    {
        const char* name;
        QByteArray manifest;
        const char* logged;
    } rows[] = {
        {"no version element", "<?xml version=\"1.0\"?><other/>", "update_url: error, wholesetup = , newver = "},
        {"short sha256", Manifest({"2.4", Md5Hex("x"), "s.tar.gz"}), "update_url: error, newver = 2.4, wholesetup = s.tar.gz"},
        {"setup with a folder", Manifest({"2.4", Sha256Hex("x"), "../s.tar.gz"}),
         "update_url: error, newver = 2.4, wholesetup = ../s.tar.gz"},
        {"not XML", "this is not xml <", "update_url: failed to load xml"},
        {"same version", Manifest({"2.3", Sha256Hex("x"), "s.tar.gz"}),
         "update_url: need not, curversion = 2.3, newVer = 2.3"},
    };
    for (const auto& row : rows) {
        // These manifests are signed, even the one that is not XML, so they pass the signature
        // check and reach the parsing under test.
        Serve(row.manifest);
        Start("2.3");
        EXPECT_TRUE(Logged(row.logged)) << row.name << "\n" << LogLines().join('\n').toStdString();
    }
    // One request per row is the manifest itself, so five requests for five rows leave no room for
    // an installer.
    EXPECT_EQ(m_server.Log().size(), std::size(rows)) << "no installer was requested";
}

TEST_F(UpdaterTest, ARecordExpiresAfter56Hours)
{
    DownloadVersion24();
    const std::int64_t written = m_now;
    // Signed but not XML, so it can neither confirm nor replace the installer. What happens to the
    // record then depends on its age alone.
    Serve("unreachable by intent"); // the validation runs before the fetch

    // 56 hours are 56 * 3600 = 201600 seconds, so this is the last second at which the record is
    // valid.
    m_now = written + 201599;
    Start("2.3");
    EXPECT_TRUE(Logged("check_exist: ok, " + DownloadFolder() + "/norvane-2.4.tar.gz"));
    EXPECT_TRUE(Record("version"));

    // The age comes out as -500 seconds. It must not wrap round to a huge number, which would
    // expire the record after the clock was set back.
    m_now = written - 500; // a time in the future counts as young
    Start("2.3");
    EXPECT_TRUE(Record("version"));

    // The limit itself already counts as expired, and the whole key goes, not just the version.
    m_now = written + 201600;
    Start("2.3");
    EXPECT_TRUE(Logged("check_exist: clear all"));
    EXPECT_FALSE(RegistryFile(dvupdate::RegistryFilePath()).KeyExists(m_updater->RegistryKey()));
    EXPECT_TRUE(QFile::exists(DownloadFolder() + "/norvane-2.4.tar.gz")) << "an expired record keeps its file";
}

TEST_F(UpdaterTest, AWaitingInstallerIsConfirmedOrReplaced)
{
    DownloadVersion24();
    m_now += 60;
    Start("2.3"); // same manifest: confirmed
    EXPECT_TRUE(m_updater->ReadyFlag());
    EXPECT_EQ(InstallerRequests("/update/norvane-2.4.tar.gz"), 1);

    const QByteArray newer = Installer('5');
    Serve(Manifest({"2.5", Sha256Hex(newer), "norvane-2.5.tar.gz"}));
    ServeFile("norvane-2.5.tar.gz", HttpAnswer{200, newer});
    m_now += 60;
    Start("2.3");
    // The earlier confirmation was for 2.4. The installer for 2.5 has only just arrived and waits
    // for the next start like any fresh download.
    EXPECT_FALSE(m_updater->ReadyFlag());
    EXPECT_EQ(Record("version")->string, "2.5");
    EXPECT_TRUE(QFile::exists(DownloadFolder() + "/norvane-2.5.tar.gz"));
}

TEST_F(UpdaterTest, ACutDownloadResumesOrStartsAgain)
{
    // Runs once with a server that honours the Range header and once with one that sends the whole
    // file regardless.
    for (bool honourRange : {true, false}) {
        QDir(DownloadFolder()).removeRecursively();
        QFile::remove(dvupdate::RegistryFilePath());
        // Another fill in each round gives another digest, so the rounds cannot pass on each
        // other's file.
        const QByteArray installer = Installer(honourRange ? 'r' : 'n', 300000);
        Serve(Manifest({"2.4", Sha256Hex(installer), "big.tar.gz"}));
        // The server ends the connection after 100000 of the 300000 bytes, although it announced
        // the full length.
        ServeFile("big.tar.gz", HttpAnswer{200, installer, HttpAnswer::Length::Exact, honourRange, 100000});
        Start("2.3");
        const QString part = DownloadFolder() + "/big.tar.gz.part";
        EXPECT_EQ(QFileInfo(part).size(), 100000) << "the cut transfer keeps what arrived";
        EXPECT_FALSE(Record("version"));

        ServeFile("big.tar.gz", HttpAnswer{200, installer, HttpAnswer::Length::Exact, honourRange});
        Start("2.3");
        // Bytes 0 to 99999 are present, so the request begins at 100000. The last request in the
        // log is the installer's, because the manifest is fetched before it.
        EXPECT_EQ(m_server.Log().back().range, "bytes=100000-");
        // If the server ignores the range, the partial file has to be started again. Appending
        // would give 100000 + 300000 bytes, and the digest would not fit.
        ASSERT_TRUE(Record("version")) << "range honoured: " << honourRange;
        QFile file(DownloadFolder() + "/big.tar.gz");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), installer);
        EXPECT_FALSE(QFile::exists(part));
    }
}

TEST_F(UpdaterTest, AnAddressOfZeroOrWithoutSlashChecksNothing)
{
    Start("2.3", QStringLiteral("0"));
    // "0" switches the check off before a thread is started, so the log ends with the call itself.
    EXPECT_EQ(m_threads, 0);
    EXPECT_EQ(LogLines(), (QStringList{"dvupdate_init: Norvane, 2.3", "dvupdate_update: 0"}));

    Start("2.3", QStringLiteral("version.xml"));
    // An address without a slash does start a check, which ends after logging its address and
    // sends no request. The count is 1 over both starts.
    EXPECT_EQ(m_threads, 1);
    EXPECT_EQ(LogLines().last(), "update_url: url = version.xml, curversion = 2.3");
    EXPECT_TRUE(m_server.Log().empty());
}

// Where libcurl cannot be loaded, the check fails as against a server that cannot
// be reached, and a download ends with libcurl's own text for a transfer that could
// not start. "threadsafe": the child starts afresh, with libcurl not yet opened, and
// is told a library name that does not exist.
TEST_F(UpdaterTest, WithoutLibcurlTheCheckAndDownloadsFailAsUnreachable)
{
    const QByteArray installer = Installer('a');
    Serve(Manifest({"2.4", Sha256Hex(installer), "norvane-2.4.tar.gz"}));
    ServeFile("norvane-2.4.tar.gz", HttpAnswer{200, installer});
    // Called only inside the child process below, so the absent library name does not affect the
    // rest of this test.
    const auto failsAsUnreachable = [&] {
        SetCurlFileNameForTesting("libcurl-absent.so.4");
        Start("2.3");
        // Filled beforehand to show that a failed download empties the buffer instead of leaving
        // old data in it.
        QByteArray data = "stale";
        const int result = DownloadUrlWithProgress(ManifestUrl(), nullptr, &data);
        return Logged("get_http_file: failed, url = " + ManifestUrl()) && Logged("update_url: error") &&
               m_server.Log().empty() && result == CURLE_FAILED_INIT && data.isEmpty() &&
               DownloadErrorText(result) == QStringLiteral("Failed initialization");
    };
    // Has to be set before EXPECT_EXIT, which chooses by it how to start the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child can report only through its exit code and its error output, so all conditions are
    // folded into 0 or 1 and the message is matched against the pattern.
    EXPECT_EXIT(std::exit(failsAsUnreachable() ? 0 : 1), testing::ExitedWithCode(0),
                "libcurl is not available: .*libcurl-absent.so.4");

    // Here libcurl loads: the same check downloads, and the text is libcurl's.
    Start("2.3");
    EXPECT_TRUE(Logged("update_url: whole setup, setup = norvane-2.4.tar.gz, newver = 2.4"));
    EXPECT_EQ(DownloadErrorText(CURLE_FAILED_INIT), QStringLiteral("Failed initialization"));
}

TEST(UpdaterRules, VersionsAndPatterns)
{
    // Parts are compared as numbers, so 2.10 is above 2.9. A version that merely ends sooner is
    // the lower one: 2.3 is below 2.3.1. A part that is no number sorts below 1, as "2.x" against
    // "2.1" shows.
    const struct
    {
        const char* a;
        const char* b;
        bool less;
    } versions[] = {
        {"2.3", "2.3.1", true}, {"2.3.0", "2.3", false}, {"2.3", "2.3", false},   {"2.3", "2.4", true},
        {"2.10", "2.9", false}, {"2.3.145.7", "2.4", true}, {"3", "2.99", false}, {"2.x", "2.1", true},
    };
    for (const auto& v : versions)
        EXPECT_EQ(dvupdate::version_less(v.a, v.b), v.less) << v.a << " < " << v.b;

    // A pattern has to cover the whole text, so "2.3" does not match "2.3.1". "*" takes any run,
    // including an empty one and one with dots: in "2.*.7" it stands for "3.145". "?" needs
    // exactly one character.
    const struct
    {
        const char* pattern;
        const char* text;
        bool match;
    } patterns[] = {
        {"2.3.*", "2.3.145.7", true}, {"2.?.*", "2.3.145.7", true}, {"2.4.*", "2.3.145.7", false},
        {"2.3.145.7x", "2.3.145.7", false}, {"*", "", true}, {"?", "", false}, {"2.*.7", "2.3.145.7", true},
        {"2.3", "2.3.1", false},
    };
    for (const auto& p : patterns)
        EXPECT_EQ(dvupdate::match_pattern(p.pattern, p.text), p.match) << p.pattern << " ~ " << p.text;

    // 32 digits in either case fill 16 bytes, and the final pair "Ff" gives 0xFF. A character
    // outside the hex digits or a wrong length is refused.
    std::uint8_t digest[16];
    EXPECT_TRUE(dvupdate::hex_to_md5("00112233445566778899AaBbCcDdEeFf", digest));
    EXPECT_EQ(digest[15], 0xFF);
    EXPECT_FALSE(dvupdate::hex_to_md5("00112233445566778899aabbccddeefg", digest));
    EXPECT_FALSE(dvupdate::hex_to_md5("0011", digest));
}

// Works without the fixture, because the check needs its real thread here: run in the calling
// thread, Update would not return before the answer came.
TEST(UpdaterShutdown, FiniWhileTheCheckWaitsOnASlowServer)
{
    auto server = std::make_unique<LocalHttpServer>();
    // The answer is held back, so the check is still waiting for it when the updater is destroyed.
    server->SetAnswer("/slow/version.xml", HttpAnswer{200, "<version/>", HttpAnswer::Length::Exact, true, -1, false, 60000});
    auto updater = std::make_unique<Updater>(QStringLiteral("Norvane"), QStringLiteral("2.3"));
    updater->Update(server->Url(QStringLiteral("slow/version.xml")));
    // Waits up to 200 * 5 ms, about one second, for the request to arrive, so that the updater
    // goes away in the middle of the exchange and not before it.
    for (int i = 0; i < 200 && server->Requests() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The updater goes first, while the server still holds the connection open. This must return
    // without waiting for the answer.
    updater.reset(); // the check keeps what it uses
    server.reset(); // the check's connection ends; the thread logs and ends on its own
}

} // namespace
