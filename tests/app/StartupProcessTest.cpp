// The program's start-up and exit, run in processes of their own: the start-up probe
// (the real application object with a recorder of its steps) installed in a folder
// of the test's own with a brand file, the camera SDK stand-ins and the English
// texts; and the program itself as a second instance.

#include "core/StartupRecorder.h"
#include "tests/support/EventLoop.h"
#include "platform/RegistryFile.h"
#include "tests/app/BrandFixtures.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>

#include <sys/stat.h>

namespace {

const QString kProbe = QStringLiteral("scope_app_probe");
const QByteArray kOrdinaryBrand = R"(<norvane version="2"><oem app="Norvane" company="Drovetta"/></norvane>)";
const QByteArray kAstronomyBrand =
    R"(<norvane version="2" ascom="true"><oem app="Calpenor" company="Drovetta"/></norvane>)";

struct ProbeOutput
{
    int exitCode = -1;
    QString out;
    QString err;

    // The names of the stages in the order they were taken.
    QStringList Steps() const
    {
        QStringList steps;
        static const QRegularExpression step(QStringLiteral("^step (\\w+): "), QRegularExpression::MultilineOption);
        for (auto it = step.globalMatch(out); it.hasNext();)
            steps << it.next().captured(1);
        return steps;
    }
    bool Has(const QString& line) const { return out.split(u'\n').contains(line); }
    QStringList Boxes() const
    {
        QStringList boxes;
        for (const QString& line : out.split(u'\n'))
            if (line.startsWith(QStringLiteral("box: ")))
                boxes << line.mid(5).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        return boxes;
    }
};

// The probe installed as a program is: <root>/bin/scope_app_probe beside its brand
// file and SDKs, the texts in <root>/parlo, the user's settings in <root>/config.
class ProbeInstall
{
public:
    // The camera SDKs: the test's stand-ins, or the simulated cameras the program
    // ships with.
    enum class Sdks { Fixtures, Simulated };

    explicit ProbeInstall(const QByteArray& brandXml, bool wrenlox = true, bool quorbel = true,
                          Sdks sdks = Sdks::Fixtures)
    {
        QDir().mkpath(Bin());
        QFile::copy(QCoreApplication::applicationDirPath() + u'/' + kProbe, Program());
        if (!brandXml.isEmpty())
            WriteFileBytes(Bin() + u'/' + kProbe + QStringLiteral(".exml"), DevelopmentKey().Encipher(brandXml));
        const QString fixtures = sdks == Sdks::Fixtures
                                     ? QCoreApplication::applicationDirPath() + QStringLiteral("/sdk_fixtures/")
                                     : BinDir() + u'/';
        if (wrenlox)
            QFile::copy(fixtures + QStringLiteral("libwrenlox.so"), Bin() + QStringLiteral("/libwrenlox.so"));
        if (quorbel)
            QFile::copy(fixtures + QStringLiteral("libquorbel.so"), Bin() + QStringLiteral("/libquorbel.so"));
        QDir().mkpath(m_root.filePath("parlo"));
        QFile::copy(BinDir() + QStringLiteral("/../parlo/en.txt"), m_root.filePath("parlo/en.txt"));
        QDir().mkpath(m_root.filePath("tmp"));
    }

    QString Root() const { return m_root.path(); }
    QString Bin() const { return m_root.filePath("bin"); }
    // The user's data files of the product (.unit, .magn, .tgt).
    QString DataFolder(const QString& product) const { return m_root.filePath("data/Drovetta/") + product; }
    QString DataFile(const QString& product, const QString& extension) const
    {
        return DataFolder(product) + u'/' + kProbe + extension;
    }
    QString Program() const { return Bin() + u'/' + kProbe; }
    QString Temp() const { return m_root.filePath("tmp"); }

    QString ProfilePath(const QString& product) const
    {
        return m_root.filePath("config/Drovetta/") + product + QStringLiteral(".reg");
    }
    // A value of the product's profile, as the user's earlier runs left it.
    void SetProfileValue(const QString& product, const QString& section, const QString& name, const RegValue& value)
    {
        RegistryFile store(ProfilePath(product));
        store.SetValue(product + u'\\' + section, name, value);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_root.filePath("data"));
        env.insert(QStringLiteral("TMPDIR"), Temp());
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    void Start(QProcess& process, const QStringList& arguments, const QProcessEnvironment& env) const
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(Root());
        process.start(Program(), arguments);
    }

    ProbeOutput Run(const QStringList& arguments = {}, const QProcessEnvironment& env = {}) const
    {
        QProcess process;
        Start(process, arguments, env.isEmpty() ? Environment() : env);
        ProbeOutput result;
        if (!process.waitForFinished(60000 * kSlowBuildFactor)) {
            process.kill();
            process.waitForFinished();
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

private:
    QTemporaryDir m_root;
};

using S = StartupStage;

// Every stage in the order start-up and exit take it.
const std::vector<S> kEveryStage = {
    S::Runtime, S::Instance, S::Brand, S::Language, S::EditionDefaults, S::DecimalSeparator, S::ScreenDpi,
    S::DisplayCopies, S::Splash, S::OverlayMarkers, S::CameraSdks, S::Settings, S::Libraries, S::Layout, S::Style,
    S::OpenCl, S::MenuFont, S::LayoutSizes, S::Sequence, S::FileFormats, S::RecordingAndDatabase, S::SharedStores,
    S::MeasurementModule, S::UndoCallbacks, S::RecentFiles, S::TargetsOrMagnifications, S::ViewSettings,
    S::MessageFilter, S::MainWindow, S::Cameras, S::AutoSaveNaming, S::Templates, S::CoreLibrary, S::OpenFile,
    S::DatabaseConnection,
    S::ExitWorkers, S::ExitMeasurementSettings, S::ExitThumbnailWorker, S::ExitBrowseSettings,
    S::ExitImageFileOptions, S::ExitAutoSaveNaming, S::ExitFileFormats, S::ExitCaptureLibrary, S::ExitMagnifications,
    S::ExitRecentFilesCleared, S::ExitUpdaterAndFocusStacking, S::ExitMainFrame, S::ExitTemporaryFolder,
    S::ExitProfile};

// The names of the stages of a whole run: every stage but those left out, with
// OpenFile once for each file opened.
QStringList StagesOfRun(int filesOpened, std::initializer_list<S> leaveOut)
{
    QStringList names;
    for (const S stage : kEveryStage) {
        if (std::find(leaveOut.begin(), leaveOut.end(), stage) != leaveOut.end())
            continue;
        for (int i = 0, times = stage == S::OpenFile ? filesOpened : 1; i < times; ++i)
            names << StartupStageName(stage);
    }
    return names;
}

// Every stage in its order, the branches of each edition, and the effects that the
// profile and the command line decide.
TEST(StartupProcessTest, StepsRunInOrderWithTheirEffects)
{
    {
        SCOPED_TRACE("ordinary edition with command-line files and settings");
        ProbeInstall probe(kOrdinaryBrand);
        probe.SetProfileValue("Norvane", "Settings", "MaxRecentFiles", RegValue::FromDword(20));
        probe.SetProfileValue("Norvane", "titleext", "title", RegValue::FromString(" a<b>c "));
        probe.SetProfileValue("Norvane", "Db", "AutoConnect", RegValue::FromDword(1));
        for (const char* name : {"a.tft", "b.xyz", "c.png"})
            WriteFileBytes(probe.Root() + u'/' + QLatin1String(name), "x");
        const ProbeOutput run = probe.Run({"a.tft", "b.xyz", "c.png"});

        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        EXPECT_EQ(run.Steps(), StagesOfRun(2, {S::ExitRecentFilesCleared})) << qPrintable(run.out);
        EXPECT_TRUE(run.Has("step OpenFile: open a.tft"));
        EXPECT_TRUE(run.Has("step OpenFile: open c.png"));
        EXPECT_FALSE(run.out.contains("b.xyz")) << "a file nobody opens is skipped silently";
        EXPECT_TRUE(run.Has("step RecentFiles: recent files 16"));
        EXPECT_TRUE(run.Has("step AutoSaveNaming: auto-save \"abc\" tif 4 0"));
        EXPECT_TRUE(run.Has("step DecimalSeparator: decimal separator ."));
        EXPECT_TRUE(run.Has("step Splash: no splash")) << "no splash picture beside the program";
        EXPECT_TRUE(run.Has("step CameraSdks: camera SDKs libwrenlox.so libquorbel.so"));
        EXPECT_TRUE(run.Has("step Settings: settings exposure 200 gain 800")) << "the SDK's own limits";
        EXPECT_TRUE(run.Has("sdk: prefixed 111 flags 11 ae 1 awb 0 quorbel 24"))
            << "a missing entry point stays null; the prefixed names come from DllPrefix";
        // Both files are opened, and neither holds an image: each says why.
        EXPECT_EQ(run.Boxes(), QStringList({"The file could not be opened\nFailed to read file\na.tft",
                                            "The file could not be opened\nunknown file format\nc.png"}))
            << qPrintable(run.Boxes().join('\n'));
    }
    {
        SCOPED_TRACE("astronomy edition");
        ProbeInstall probe(kAstronomyBrand);
        probe.SetProfileValue("Calpenor", "Settings", "MaxRecentFiles", RegValue::FromDword(-1));
        const ProbeOutput run = probe.Run({"x.ser", "y.FITS", "z.xyz"});

        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        const QStringList expected =
            StagesOfRun(2, {S::MeasurementModule, S::Templates, S::DatabaseConnection, S::ExitMeasurementSettings,
                            S::ExitMagnifications, S::ExitRecentFilesCleared});
        EXPECT_EQ(run.Steps(), expected) << qPrintable(run.out);
        EXPECT_TRUE(run.Has("step Brand: Calpenor astronomy"));
        EXPECT_TRUE(run.Has("step TargetsOrMagnifications: targets 10"))
            << "the built-in targets without a target file";
        EXPECT_TRUE(run.Has("step RecentFiles: recent files 0"));
        EXPECT_TRUE(run.Has("step AutoSaveNaming: auto-save \"\" png 0 0"));
        EXPECT_TRUE(run.Has("step OpenFile: open x.ser"));
        EXPECT_TRUE(run.Has("step OpenFile: open y.FITS"));
        // The files do not exist: the open-file road says so.
        EXPECT_EQ(run.Boxes(), QStringList({"The file was not found:\nx.ser", "The file was not found:\ny.FITS"}))
            << qPrintable(run.out);
    }
    {
        SCOPED_TRACE("the simulated cameras");
        ProbeInstall probe(kOrdinaryBrand, true, true, ProbeInstall::Sdks::Simulated);
        // And the splash picture the program ships with.
        QFile::copy(BinDir() + "/norvane.dis", probe.Bin() + u'/' + kProbe + ".dis");
        const ProbeOutput run = probe.Run();
        EXPECT_TRUE(run.Has("step Splash: splash"));
        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        EXPECT_TRUE(run.Has("sdk: prefixed 111 flags 11 ae 1 awb 1 quorbel 24")) << qPrintable(run.out);
        EXPECT_TRUE(run.Has("step Settings: settings exposure 350 gain 500"));
    }
    {
        SCOPED_TRACE("a German user");
        ProbeInstall probe(kOrdinaryBrand);
        QProcessEnvironment env = probe.Environment();
        env.insert("LC_ALL", "de_DE.UTF-8");
        const ProbeOutput run = probe.Run({}, env);
        EXPECT_TRUE(run.Has("step DecimalSeparator: decimal separator ,")) << qPrintable(run.out);
    }
}

// Whatever ends start-up ends the process with exit code 0; a message says why,
// except when the main window cannot be made.
TEST(StartupProcessTest, EveryFailedStartExitsWithZero)
{
    struct Row
    {
        const char* what;
        QByteArray brand;
        bool wrenlox, quorbel, frameFails;
        const char* box; // none when null
        S lastStage;
    };
    const Row rows[] = {
        {"no brand file", {}, true, true, false, "The exml file is missing.", S::Instance},
        {"no camera SDK", kOrdinaryBrand, false, true, false, "libwrenlox.so is missing.", S::OverlayMarkers},
        {"no network-camera SDK", kOrdinaryBrand, true, false, false, "libquorbel.so is missing.", S::OverlayMarkers},
        {"main frame cannot be loaded", kOrdinaryBrand, true, true, true, nullptr, S::MessageFilter},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ProbeInstall probe(row.brand, row.wrenlox, row.quorbel);
        QProcessEnvironment env = probe.Environment();
        if (row.frameFails)
            env.insert("NORVANE_PROBE_FAIL_FRAME", "1");
        const ProbeOutput run = probe.Run({}, env);

        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.out + run.err);
        ASSERT_FALSE(run.Steps().empty());
        EXPECT_EQ(run.Steps().back(), StartupStageName(row.lastStage)) << qPrintable(run.out);
        if (row.lastStage > S::Layout) {
            // What start-up wrote to the profile is in the file, though the end came early.
            const auto version = RegistryFile(probe.ProfilePath("Norvane")).Value("Norvane\\Ui", "UiVersion");
            EXPECT_TRUE(version.has_value());
        }
        EXPECT_FALSE(run.Has("started"));
        if (row.box) {
            EXPECT_EQ(run.Boxes(), QStringList(row.box));
            EXPECT_TRUE(run.err.contains(kProbe + ": " + row.box)) << qPrintable(run.err);
        } else {
            EXPECT_TRUE(run.Boxes().isEmpty()) << qPrintable(run.out);
            EXPECT_TRUE(run.err.contains(kProbe + ": the main window could not be made.")) << qPrintable(run.err);
        }
    }
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ".unit" file checked by an independent reader of its layout: the markers at
// 215 x i, 5160 and 5203, the angle unit at 5199, the index at 5242, and at 5246
// the MD5 of the 24 records and the two values. Prints the user units found.
const char* const kUnitFileCheck = R"(
import hashlib, struct, sys
d = open(sys.argv[1], 'rb').read()
assert len(d) == 5262, len(d)
marker = b'{D67AA8E2-D559-4B75-9C1B-D03F58D42DE7}\0'
assert all(d[215 * i:215 * i + 39] == marker for i in range(24))
assert d[5160:5199] == marker and d[5203:5242] == marker
records = b''.join(d[215 * i + 39:215 * i + 215] for i in range(24))
assert hashlib.md5(records + d[5199:5203] + d[5242:5246]).digest() == d[5246:], 'digest'
angle, = struct.unpack('<i', d[5199:5203])
current, = struct.unpack('<i', d[5242:5246])
users = []
for i in range(24):
    system, used, factor = struct.unpack('<iid', records[176 * i:176 * i + 16])
    name = records[176 * i + 16:176 * i + 144].decode('utf-16-le').split('\0')[0]
    key = records[176 * i + 144:176 * i + 176].decode('utf-16-le').split('\0')[0]
    if used and not system:
        users.append('%s/%s/%.6g' % (name, key, factor))
print('angle %d current %d users %s' % (angle, current, ','.join(users)))
)";

// The permission bits of a file or folder; -1 when it is missing.
int ModeOf(const QString& path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777) : -1;
}

TEST(StartupProcessTest, ExitKeepsTheUnitsAndMagnificationsForTheNextStart)
{
    const mode_t umaskBefore = ::umask(022);
    ProbeInstall probe(kOrdinaryBrand);
    const QString unitFile = probe.DataFile("Norvane", ".unit");
    const QString magnFile = probe.DataFile("Norvane", ".magn");
    {
        SCOPED_TRACE("the first start: no files yet");
        QProcessEnvironment env = probe.Environment();
        env.insert("NORVANE_PROBE_CALIBRATE", "0");
        const ProbeOutput run = probe.Run({}, env);
        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        EXPECT_TRUE(run.Has("units: 10 current 0 angle 1 user none")) << qPrintable(run.out);
        EXPECT_TRUE(run.Has("magnifications: 0 current -1"));
    }
    EXPECT_EQ(QFileInfo(unitFile).size(), 5262);
    EXPECT_EQ(QFileInfo(magnFile).size(), 106516);
    // The user's own data, on a machine others use too: for the user alone, whatever
    // the umask (the usual 022 here, as the runs inherit it).
    const struct
    {
        QString path;
        int mode;
    } privateFiles[] = {{probe.DataFolder("Norvane"), 0700}, {unitFile, 0600}, {magnFile, 0600}};
    for (const auto& f : privateFiles)
        EXPECT_EQ(ModeOf(f.path), f.mode) << qPrintable(f.path);

    QProcess python;
    python.start(QFileInfo::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3",
                 {"-c", kUnitFileCheck, unitFile});
    ASSERT_TRUE(python.waitForFinished(30000 * kSlowBuildFactor));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(python.readAllStandardOutput().trimmed(),
              "angle 0 current 11 users Furlong/fur/0.00497097,Light year/ly/1.057e-16");
    {
        SCOPED_TRACE("the next start");
        const ProbeOutput run = probe.Run();
        EXPECT_TRUE(run.Has("units: 12 current 11 angle 0 user Furlong|Light year")) << qPrintable(run.out);
        EXPECT_TRUE(run.Has("magnifications: 1 current 0"));
    }
    {
        SCOPED_TRACE("a data folder that cannot be written");
        const QByteArray units = FileBytes(unitFile);
        const QByteArray magnifications = FileBytes(magnFile);
        const QString folder = probe.DataFolder("Norvane");
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QProcessEnvironment env = probe.Environment();
        env.insert("NORVANE_PROBE_CALIBRATE", "2");
        env.insert("NORVANE_PROBE_READONLY", "1");
        const ProbeOutput run = probe.Run({}, env);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        EXPECT_TRUE(run.Boxes().isEmpty()) << qPrintable(run.out);
        EXPECT_EQ(FileBytes(unitFile), units);
        EXPECT_EQ(FileBytes(magnFile), magnifications);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2) << "nothing half-written beside them";
    }
    ::umask(umaskBefore);
}

TEST(StartupProcessTest, TheAstronomyEditionKeepsTargetsAndNoUnits)
{
    ProbeInstall probe(kAstronomyBrand);
    QDir().mkpath(probe.DataFolder("Calpenor"));
    const auto targetsAtStart = [&](const QByteArray& file) {
        QFile out(probe.DataFile("Calpenor", ".tgt"));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(file);
        out.close();
        QProcessEnvironment env = probe.Environment();
        env.insert("NORVANE_PROBE_CALIBRATE", "0");
        const ProbeOutput run = probe.Run({}, env);
        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        const QRegularExpression step("step TargetsOrMagnifications: (.*)");
        return step.match(run.out).captured(1).trimmed();
    };
    // The count 0, then its MD5.
    const QByteArray empty = QByteArray::fromHex("E21496C8DA6CC24EA0FEDC3E9A86C4EA00000000F1D3FF8443297732862DF21DC4E57262");
    EXPECT_EQ(targetsAtStart(empty), "targets 0") << "an empty list is a list";
    QByteArray tampered = empty;
    tampered[16] = 1;
    EXPECT_EQ(targetsAtStart(tampered), "targets 10") << "the built-in targets";
    EXPECT_FALSE(QFileInfo::exists(probe.DataFile("Calpenor", ".unit")));
    EXPECT_FALSE(QFileInfo::exists(probe.DataFile("Calpenor", ".magn")));
}

TEST(StartupProcessTest, ExitKeepsTheObjectDefaultsOfTheOrdinaryEditionOnly)
{
    {
        SCOPED_TRACE("ordinary edition");
        ProbeInstall probe(kOrdinaryBrand);
        QProcessEnvironment env = probe.Environment();
        env.insert("NORVANE_PROBE_MEASURE", "1");
        const ProbeOutput first = probe.Run({}, env);
        EXPECT_EQ(first.exitCode, 3) << qPrintable(first.out + first.err);
        EXPECT_TRUE(first.Has("measure defaults: factory")) << qPrintable(first.out);
        const QString store = QString::fromUtf8(FileBytes(probe.ProfilePath("Norvane")));
        EXPECT_TRUE(store.contains("\"POINT_labelMix\"=hex(b):00,08,00,00,00,00,00,00")) << qPrintable(store);
        EXPECT_TRUE(store.contains("\"TEXT_logfont.lfFaceName\"=\"Serif Test\""));
        EXPECT_TRUE(store.contains("\"scalebar_hstyle\"=dword:00000000"));
        EXPECT_TRUE(store.contains("\"MeasureListOrder\"=hex:"));
        const ProbeOutput next = probe.Run();
        EXPECT_TRUE(next.Has("measure defaults: changed")) << qPrintable(next.out);
    }
    {
        SCOPED_TRACE("astronomy edition");
        ProbeInstall probe(kAstronomyBrand);
        QProcessEnvironment env = probe.Environment();
        env.insert("NORVANE_PROBE_MEASURE", "1");
        const ProbeOutput run = probe.Run({}, env);
        EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
        EXPECT_FALSE(QString::fromUtf8(FileBytes(probe.ProfilePath("Calpenor"))).contains("labelMix"));
    }
}

TEST(StartupProcessTest, ExitFinishesTheJobBeingWrittenAndRemovesTheTemporaryFolder)
{
    ProbeInstall probe(kOrdinaryBrand);
    QProcessEnvironment env = probe.Environment();
    env.insert("NORVANE_PROBE_WORKERS", "1");
    env.insert("NORVANE_PROBE_TEMPFILE", "1");
    const ProbeOutput run = probe.Run({}, env);

    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    // The job being written finishes; the three queued ones are dropped and freed.
    EXPECT_TRUE(run.Has("written 1 left 0")) << qPrintable(run.out);
    EXPECT_FALSE(QFileInfo::exists(probe.Temp() + "/Norvane")) << "the product's temporary folder goes";
    EXPECT_TRUE(QFileInfo::exists(probe.Temp())) << "the user's temporary folder stays";
}

// The libraries start-up leaves to their first use: OpenCV's video module, for the
// rotation refinement of frame alignment, and the image-processing library's
// module (with it OpenCV's photo, stitching, calibration and feature modules).
// A 24-bit picture in the probe's folder, as a camera or another program leaves it.
void WriteColourPicture(const ProbeInstall& probe, const QString& name)
{
    QImage picture(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, QColor(x * 4, y * 5, 255 - x * 2));
    ASSERT_TRUE(picture.save(probe.Root() + u'/' + name));
}

ProbeOutput RunReportingLibraries(const QStringList& pictures = {}, bool openclOn = false)
{
    ProbeInstall probe(kOrdinaryBrand);
    if (openclOn)
        probe.SetProfileValue("Norvane", "Settings", "Opencl", RegValue::FromDword(1));
    QProcessEnvironment env = probe.Environment();
    env.insert("NORVANE_PROBE_PRELOAD", "1");
    for (const QString& picture : pictures)
        WriteColourPicture(probe, picture);
    return probe.Run(pictures, env);
}

// With OpenCL off, as it is by default, the window painted and some seconds of
// running load none of them: nothing the user has asked for needs them.
TEST(StartupProcessTest, LibrariesTheMainWindowDoesNotShowWaitForTheirFirstUse)
{
    const ProbeOutput run = RunReportingLibraries();

    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    for (const char* library : {"video module", "processing module", "photo module"}) {
        EXPECT_TRUE(run.Has(QStringLiteral("%1 at start: not loaded").arg(library))) << qPrintable(run.out);
        EXPECT_TRUE(run.Has(QStringLiteral("%1 after the first paint: not loaded").arg(library)))
            << qPrintable(run.out);
    }
}

// A processing command given the moment the first picture shows works as on any
// later start: its call opens the processing module, and nothing else waits for it.
TEST(StartupProcessTest, AProcessingCommandAtOnceAfterStartOpensItsLibraryAndWorks)
{
    const ProbeOutput run = RunReportingLibraries({QStringLiteral("colour.png")});

    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.Has("step OpenFile: open colour.png")) << qPrintable(run.out);
    EXPECT_TRUE(run.Has("processing module at start: not loaded")) << qPrintable(run.out);
    EXPECT_TRUE(run.Has("decolorized: 24 to 8")) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.Has("processing module after the first command: loaded")) << qPrintable(run.out);
    EXPECT_TRUE(run.Has("photo module after the first command: loaded")) << qPrintable(run.out);
    EXPECT_TRUE(run.Has("video module after the first command: not loaded")) << qPrintable(run.out);
}

// Where the user has switched OpenCL on, its devices are probed (through the
// processing module) once the window is painted, not before.
TEST(StartupProcessTest, WithOpenclSwitchedOnTheDevicesAreProbedAfterTheFirstPaint)
{
    const ProbeOutput run = RunReportingLibraries({}, true);

    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.Has("step OpenCl: OpenCL after the main window")) << qPrintable(run.out);
    for (const char* library : {"processing module", "photo module"}) {
        EXPECT_TRUE(run.Has(QStringLiteral("%1 at start: not loaded").arg(library))) << qPrintable(run.out);
        EXPECT_TRUE(run.Has(QStringLiteral("%1 after the first paint: loaded").arg(library))) << qPrintable(run.out);
    }
}

// The libraries only commands use (the file formats', OpenCV, the office formats',
// ODBC, the secret store, FFTW, LuaJIT, video devices', printing) are opened by the
// first call into them: start-up up to the shown main window makes none.
TEST(StartupProcessTest, LibrariesOnlyCommandsUseAreNotLoadedByStartUp)
{
    const ProbeOutput run = RunReportingLibraries();

    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    const QStringList lines = run.out.split(u'\n');
    const qsizetype reported = std::count_if(lines.begin(), lines.end(), [](const QString& line) {
        return line.startsWith(QStringLiteral("first use "));
    });
    EXPECT_EQ(reported, 16) << qPrintable(run.out);
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("first use "))) {
            EXPECT_TRUE(line.endsWith(QStringLiteral(": not loaded"))) << qPrintable(line);
        }
    }
}

// Without the image-processing library's module the program still starts and ends
// as usual; a processing command then fails as a failure of the library does,
// leaves the picture as it was, and standard error names the missing file.
TEST(StartupProcessTest, WithoutTheProcessingModuleTheProgramStartsAndACommandNamesTheFile)
{
    ProbeInstall probe(kOrdinaryBrand);
    QProcessEnvironment env = probe.Environment();
    env.insert("NORVANE_PROBE_PRELOAD", "1");
    // The module is looked for beside the program and in the build's folder of
    // programs: here both are the probe's own folder, which lacks it.
    env.insert("NORVANE_BIN_DIR", probe.Bin());
    WriteColourPicture(probe, QStringLiteral("colour.png"));
    const ProbeOutput run = probe.Run({QStringLiteral("colour.png")}, env);

    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);
    EXPECT_TRUE(run.Has("started")) << qPrintable(run.out);
    EXPECT_TRUE(run.Has("decolorized: 24 to 24")) << qPrintable(run.out);
    EXPECT_EQ(run.Boxes().size(), 1) << qPrintable(run.out);
    EXPECT_TRUE(run.err.contains("libnorvane_ostimar.so is missing")) << qPrintable(run.err);
}

// A slider dragged over a camera setting: a burst of writes is a handful of file
// writes, and every value is in the file after the program has ended.
TEST(StartupProcessTest, ABurstOfProfileWritesIsAFewFileWritesAndKeptAtExit)
{
    ProbeInstall probe(kOrdinaryBrand);
    QProcessEnvironment env = probe.Environment();
    env.insert("NORVANE_PROBE_BURST", "1");
    const ProbeOutput run = probe.Run({}, env);
    EXPECT_EQ(run.exitCode, 3) << qPrintable(run.out + run.err);

    static const QRegularExpression writes(QStringLiteral("^burst writes (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = writes.match(run.out);
    ASSERT_TRUE(match.hasMatch()) << qPrintable(run.out);
    EXPECT_LE(match.captured(1).toInt(), 5);
    const RegistryFile stored(probe.ProfilePath("Norvane"));
    EXPECT_EQ(stored.ValueNames("Norvane\\Burst").size(), 1000);
    EXPECT_EQ(stored.Value("Norvane\\Burst", "V999").value_or(RegValue()).dword, 999u);
}

// Reads lines from a running probe until one equals `line`.
bool WaitForLine(QProcess& process, QString& seen, const QString& line)
{
    while (!seen.split(u'\n').contains(line)) {
        if (!process.waitForReadyRead(30000 * kSlowBuildFactor))
            return false;
        seen += QString::fromUtf8(process.readAllStandardOutput());
    }
    return true;
}

// A second start hands its files to the first and ends; the hidden switch lets a
// second full instance run; a first instance that crashed does not block the next.
TEST(StartupProcessTest, SecondInstanceForwardsItsFilesToTheFirst)
{
    ProbeInstall probe(kOrdinaryBrand);
    QProcessEnvironment runEnv = probe.Environment();
    runEnv.insert("NORVANE_PROBE_RUN", "1");
    QProcess first;
    probe.Start(first, {}, runEnv);
    QString firstOut;
    ASSERT_TRUE(WaitForLine(first, firstOut, "started")) << qPrintable(firstOut);
    EXPECT_TRUE(firstOut.contains("step Instance: first instance"));

    // The program itself, started from another folder with relative paths.
    QTemporaryDir elsewhere;
    QProcess second;
    second.setProcessEnvironment(probe.Environment());
    second.setWorkingDirectory(elsewhere.path());
    second.start(BinDir() + "/norvane", {"one.png", "two.tft", "three.ser", "four.xyz", "five.jpg"});
    ASSERT_TRUE(second.waitForFinished(30000 * kSlowBuildFactor));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray());

    // Each forwarded path was handled before the second start ended. The first
    // instance (ordinary edition) leaves the SER file to the astronomy edition.
    first.waitForReadyRead(1000 * kSlowBuildFactor);
    firstOut += QString::fromUtf8(first.readAllStandardOutput());
    const QString notFound = "The file was not found:\n" + QDir(elsewhere.path()).absolutePath() + u'/';
    const QStringList boxes = ProbeOutput{0, firstOut, {}}.Boxes();
    EXPECT_EQ(boxes, QStringList({notFound + "one.png", notFound + "two.tft", notFound + "five.jpg"}))
        << qPrintable(firstOut);

    {
        SCOPED_TRACE("the hidden switch");
        const QString store = probe.Root() + "/system.reg";
        RegistryFile(store).SetValue("SYSTEM", "Magic", RegValue::FromDword(0x5E1A07));
        QProcessEnvironment env = probe.Environment();
        env.insert("NORVANE_SYSTEM_STORE", store);
        const ProbeOutput run = probe.Run({}, env);
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(run.Has("step Instance: several instances allowed"));
        EXPECT_TRUE(run.Has("started"));
    }

    // The first instance crashes, leaving its lock and socket behind.
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000 * kSlowBuildFactor));
    const ProbeOutput next = probe.Run();
    EXPECT_EQ(next.exitCode, 3) << qPrintable(next.out + next.err);
    EXPECT_TRUE(next.Has("step Instance: first instance")) << qPrintable(next.out);
}

// Addresses handed over by a second start are tried whatever their names end in,
// and one that cannot be opened says why in the first copy: a page that is no
// picture, and an answer that sends on to a file:// address, which is not followed.
TEST(StartupProcessTest, AddressesFromASecondStartAreTriedAndAFailureSaysWhy)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.IsListening());
    server.SetAnswer("/picture", HttpAnswer{200, QByteArray("<html>this is no picture</html>")});
    server.SetAnswer("/moved", HttpAnswer{302, {}, HttpAnswer::Length::Zero, true, -1, false, 0,
                                          "Location: file:///etc/passwd\r\n"});
    ProbeInstall probe(kOrdinaryBrand);
    QProcessEnvironment runEnv = probe.Environment();
    runEnv.insert("NORVANE_PROBE_RUN", "1");
    QProcess first;
    probe.Start(first, {}, runEnv);
    QString firstOut;
    ASSERT_TRUE(WaitForLine(first, firstOut, "started")) << qPrintable(firstOut);

    const QString page = server.Url("picture?id=3");
    const QString moved = server.Url("moved");
    QProcess second;
    second.setProcessEnvironment(probe.Environment());
    second.start(BinDir() + "/norvane", {page, moved});
    ASSERT_TRUE(second.waitForFinished(30000 * kSlowBuildFactor));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().constData();
    EXPECT_EQ(server.Requests(), 2) << "each address is fetched once";

    first.waitForReadyRead(1000 * kSlowBuildFactor);
    firstOut += QString::fromUtf8(first.readAllStandardOutput());
    const QStringList boxes = ProbeOutput{0, firstOut, {}}.Boxes();
    ASSERT_EQ(boxes.size(), 2) << qPrintable(firstOut);
    const QStringList pageBox = boxes[0].split(u'\n');
    ASSERT_EQ(pageBox.size(), 3) << qPrintable(boxes[0]);
    EXPECT_EQ(pageBox[0], "The file could not be opened");
    EXPECT_FALSE(pageBox[1].isEmpty()) << "the image library's reason";
    EXPECT_EQ(pageBox[2], page);
    EXPECT_EQ(boxes[1], "The file could not be opened\nThe server sent this address on to another one, which is "
                        "not followed:\nfile:///etc/passwd\n" + moved);

    first.kill();
    first.waitForFinished(10000 * kSlowBuildFactor);
}

// The program's start-up trace: nothing of it is written before the main window
// shows; then every start-up line at once, in order, the shown window last; the
// exit's lines follow as they come.
TEST(StartupProcessTest, TheStartupTraceIsWrittenWhenTheMainWindowShowsAndAtExit)
{
    ProbeInstall probe(kOrdinaryBrand);
    const QString trace = probe.Root() + QStringLiteral("/trace.txt");
    QProcessEnvironment env = probe.Environment();
    env.insert(QStringLiteral("NORVANE_STARTUP_TRACE"), trace);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(BinDir() + QStringLiteral("/norvane"), QStringList());
    const auto read = [&trace] {
        QFile file(trace);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QElapsedTimer waited;
    waited.start();
    QString text;
    bool partSeen = false; // a trace without its shown window
    while (!(text = read()).contains(QStringLiteral(" Mapped main window")) &&
           waited.elapsed() < 30000 * kSlowBuildFactor && program.state() != QProcess::NotRunning) {
        partSeen = partSeen || !text.isEmpty();
        program.waitForFinished(2);
    }
    EXPECT_FALSE(partSeen);
    QStringList stages;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
        stages << line.simplified().section(u' ', 1, 1);
    ASSERT_FALSE(stages.isEmpty()) << qPrintable(QString::fromUtf8(program.readAllStandardError()));
    EXPECT_EQ(stages.first(), QStringLiteral("Main")) << qPrintable(text);
    EXPECT_EQ(stages.last(), QStringLiteral("Mapped")) << qPrintable(text);
    EXPECT_LT(stages.indexOf(QStringLiteral("Runtime")), stages.indexOf(QStringLiteral("MainWindow")));

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(30000 * kSlowBuildFactor));
    text = read();
    EXPECT_TRUE(text.contains(QStringLiteral(" Mapped main window"))) << qPrintable(text);
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("ExitProfile profile"))) << qPrintable(text);
}

// Without a session bus the program still has the bus library start one where its
// autolaunch helper is installed (here a stand-in on the search path that only
// leaves a mark). Where none is installed, start-up tells the library there is no
// bus instead of letting it copy the process for a helper it cannot run.
TEST(StartupProcessTest, WithoutASessionBusTheInstalledAutolaunchHelperIsRun)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "the session bus is asked for on an X display only";
    if (QFileInfo(QStringLiteral("/usr/bin/dbus-launch")).isExecutable())
        GTEST_SKIP() << "the installed helper is run before any on the search path";
    ProbeInstall probe(kOrdinaryBrand);
    QTemporaryDir helperFolder, runtime;
    const QString mark = helperFolder.filePath(QStringLiteral("ran"));
    const QString helper = helperFolder.filePath(QStringLiteral("dbus-launch"));
    WriteFileBytes(helper, "#!/bin/sh\n: > '" + QFile::encodeName(mark) + "'\nexit 1\n");
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = probe.Environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("PATH"), helperFolder.path() + u':' + env.value(QStringLiteral("PATH")));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(BinDir() + QStringLiteral("/norvane"), QStringList());
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(mark) && program.state() != QProcess::NotRunning &&
           waited.elapsed() < 30000 * kSlowBuildFactor)
        program.waitForFinished(50);
    const bool ran = QFileInfo::exists(mark);
    program.terminate();
    if (!program.waitForFinished(30000 * kSlowBuildFactor))
        program.kill();
    program.waitForFinished();
    EXPECT_TRUE(ran) << qPrintable(QString::fromUtf8(program.readAllStandardError()));
}

// Killed at any moment of its start-up or run, the program leaves the recent-file
// list in the file as it was; so does a normal exit.
TEST(StartupProcessTest, AKilledProgramLeavesTheRecentFileList)
{
    ProbeInstall probe(kOrdinaryBrand);
    const QStringList files = {"/pictures/a.png", "/pictures/b.tft", "/pictures/c.jpg"};
    for (int i = 0; i < files.size(); ++i)
        probe.SetProfileValue("Norvane", "Recent File List", QStringLiteral("File%1").arg(i + 1),
                              RegValue::FromString(files[i]));
    const auto listOnDisk = [&] {
        const RegistryFile stored(probe.ProfilePath("Norvane"));
        QStringList list;
        for (int i = 1; i <= 4; ++i)
            list << stored.Value("Norvane\\Recent File List", QStringLiteral("File%1").arg(i))
                        .value_or(RegValue::FromString({}))
                        .string;
        return list;
    };
    const QStringList expected = files + QStringList{QString()};
    QProcessEnvironment env = probe.Environment();
    env.insert("NORVANE_PROBE_RUN", "1");

    // The moments: around the list's first write at start-up, and once running.
    const QString moments[] = {"step UndoCallbacks: ", "step RecentFiles: ", "step TargetsOrMagnifications: ",
                               "step MainWindow: ", "started"};
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 7; ++round) {
        const QString moment = moments[random() % std::size(moments)];
        const auto extra = std::chrono::milliseconds(random() % 500);
        SCOPED_TRACE(qPrintable(QStringLiteral("killed %1 ms after \"%2\"").arg(extra.count()).arg(moment)));
        QProcess program;
        probe.Start(program, {}, env);
        QString seen;
        while (!seen.contains(moment) && program.waitForReadyRead(30000 * kSlowBuildFactor))
            seen += QString::fromUtf8(program.readAllStandardOutput());
        ASSERT_TRUE(seen.contains(moment)) << qPrintable(seen);
        std::this_thread::sleep_for(extra);
        ::kill(pid_t(program.processId()), SIGKILL);
        ASSERT_TRUE(program.waitForFinished(10000 * kSlowBuildFactor));
        EXPECT_EQ(listOnDisk(), expected);
    }

    QProcess program;
    probe.Start(program, {}, env);
    QString seen;
    ASSERT_TRUE(WaitForLine(program, seen, "started")) << qPrintable(seen);
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(30000 * kSlowBuildFactor));
    EXPECT_EQ(program.exitCode(), 3);
    EXPECT_EQ(listOnDisk(), expected);
}

} // namespace

namespace {

// The probe recording the simulated camera into a folder of the test's own.
struct RecordingRun
{
    explicit RecordingRun(const QString& container)
        : probe(kOrdinaryBrand, true, true, ProbeInstall::Sdks::Simulated)
    {
        QProcessEnvironment env = probe.Environment();
        env.insert("HOME", probe.Root());
        env.insert("WRENLOX_MODELS", "SCM1200C");
        env.insert("NORVANE_PROBE_RECORD", container);
        env.insert("NORVANE_PROBE_RECORD_DIR", videos.path());
        probe.Start(program, {}, env);
    }

    // Waits until the recording has written `frames` frames; false when it never does.
    bool WaitForFrames(int frames)
    {
        static const QRegularExpression line(QStringLiteral("^frames (\\d+)$"), QRegularExpression::MultilineOption);
        for (;;) {
            int last = 0;
            for (auto it = line.globalMatch(seen); it.hasNext();)
                last = it.next().captured(1).toInt();
            if (last >= frames)
                return true;
            if (!program.waitForReadyRead(30000 * kSlowBuildFactor))
                return false;
            seen += QString::fromUtf8(program.readAllStandardOutput());
        }
    }
    // Waits until the file holds its first fragment: before that a fragmented MP4 has
    // no frame to play, however the program ends.
    bool WaitForFirstFragment()
    {
        const auto until = DeadlineIn(std::chrono::seconds(30));
        while (std::chrono::steady_clock::now() < until) {
            seen += QString::fromUtf8(program.readAllStandardOutput());
            QFile file(Path());
            if (!Path().isEmpty() && file.open(QIODevice::ReadOnly) && file.readAll().contains("moof"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    QString Path() const
    {
        static const QRegularExpression line(QStringLiteral("^recording (.+)$"), QRegularExpression::MultilineOption);
        return line.match(seen).captured(1);
    }
    void Finish()
    {
        program.waitForFinished(60000 * kSlowBuildFactor);
        seen += QString::fromUtf8(program.readAllStandardOutput());
    }

    ProbeInstall probe;
    QTemporaryDir videos;
    QProcess program;
    QString seen;
};

struct FfmpegResult
{
    int exitCode = -1;
    QString errors;
    int frames = 0;
    QString duration;
};

FfmpegResult DecodeAndCount(const QString& path)
{
    FfmpegResult result;
    QProcess ffmpeg;
    // The file's own time stamps (each frame's capture time) go through as they are.
    ffmpeg.start("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-fps_mode", "passthrough", "-enc_time_base",
                            "-1", "-f", "null", "-"});
    if (!ffmpeg.waitForFinished(120000 * kSlowBuildFactor))
        return result;
    result.exitCode = ffmpeg.exitStatus() == QProcess::NormalExit ? ffmpeg.exitCode() : -1;
    result.errors = QString::fromUtf8(ffmpeg.readAllStandardError()).trimmed();
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                            "stream=nb_read_frames:format=duration", "-of", "default=noprint_wrappers=1", path});
    probe.waitForFinished(120000 * kSlowBuildFactor);
    for (const QString& line : QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith("nb_read_frames="))
            result.frames = line.mid(15).toInt();
        if (line.startsWith("duration="))
            result.duration = line.mid(9);
    }
    return result;
}

// A request to end the program (a logout's SIGTERM, a closed terminal's SIGHUP,
// Ctrl+C) while it records: it ends as its exit command ends it, the recording
// finished (an MP4 with its duration) and the exit's steps all taken.
TEST(StartupProcessTest, AnEndingSignalFinishesTheRecordingAndTheExit)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        RecordingRun run("mp4");
        ASSERT_TRUE(run.WaitForFrames(10)) << qPrintable(run.seen);
        ::kill(pid_t(run.program.processId()), signal);
        run.Finish();
        EXPECT_EQ(run.program.exitStatus(), QProcess::NormalExit) << qPrintable(run.seen);
        EXPECT_EQ(run.program.exitCode(), 3) << qPrintable(run.seen);
        EXPECT_TRUE(run.seen.contains("\nended\n")) << qPrintable(run.seen);
        EXPECT_TRUE(run.seen.contains("step ExitMainFrame: ")) << qPrintable(run.seen);
        const FfmpegResult decoded = DecodeAndCount(run.Path());
        EXPECT_EQ(decoded.exitCode, 0);
        EXPECT_EQ(decoded.errors, QString());
        EXPECT_GE(decoded.frames, 10);
        EXPECT_GT(decoded.duration.toDouble(), 0.0) << qPrintable(decoded.duration);
    }
}

// A recording program killed at a random moment leaves an MP4 that FFmpeg decodes
// without complaint up to its last fragment.
TEST(StartupProcessTest, AKilledRecordingLeavesAnMp4ThatPlays)
{
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 4; ++round) {
        const auto extra = std::chrono::milliseconds(random() % 2000);
        SCOPED_TRACE(qPrintable(QStringLiteral("killed %1 ms after the first fragment").arg(extra.count())));
        RecordingRun run("mp4");
        ASSERT_TRUE(run.WaitForFrames(1)) << qPrintable(run.seen);
        ASSERT_TRUE(run.WaitForFirstFragment()) << qPrintable(run.seen);
        std::this_thread::sleep_for(extra);
        ::kill(pid_t(run.program.processId()), SIGKILL);
        run.Finish();
        const FfmpegResult decoded = DecodeAndCount(run.Path());
        const std::string what = QStringLiteral("%1 (%2 bytes): %3")
                                     .arg(run.Path())
                                     .arg(QFileInfo(run.Path()).size())
                                     .arg(decoded.errors)
                                     .toStdString();
        EXPECT_EQ(decoded.exitCode, 0) << what;
        EXPECT_TRUE(decoded.errors.isEmpty()) << what;
        EXPECT_GT(decoded.frames, 0) << what;
    }
}

} // namespace

// main() has the splash picture read before the application object exists; the
// reader's file object must not make its worker Qt's main thread, however long the
// reading takes.
TEST(StartupProcessTest, TheSplashReaderLeavesTheMainThreadToTheApplication)
{
    QProcess process;
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/main_thread_probe"), QStringList());
    ASSERT_TRUE(process.waitForFinished(60000 * kSlowBuildFactor));
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(out.trimmed(), QStringLiteral("main thread: application")) << qPrintable(err);
}
