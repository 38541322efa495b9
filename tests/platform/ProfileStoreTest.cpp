#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProfileFixture : testing::Test
{
    QTemporaryDir dir;
    QString path() const { return dir.path() + "/store.reg"; }
    std::shared_ptr<RegistryFile> file = std::make_shared<RegistryFile>(path());
    ProfileStore profile{file, "Norvane"};
};

TEST_F(ProfileFixture, NamesAndSectionsIgnoreCase)
{
    ASSERT_TRUE(profile.WriteInt("Settings", "AeThreshold", 7));
    EXPECT_EQ(profile.GetInt("SETTINGS", "aethreshold", 5), 7);

    // Reopened from the file, the first spelling is kept and both still match.
    RegistryFile again(path());
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "NORVANE");
    EXPECT_EQ(reread.GetInt("settings", "AETHRESHOLD", 5), 7);
    EXPECT_TRUE(QString::fromUtf8(again.Serialize()).contains("[Norvane\\Settings]"));
    EXPECT_TRUE(QString::fromUtf8(again.Serialize()).contains("\"AeThreshold\"=dword:00000007"));
}

TEST_F(ProfileFixture, ValuesOfAnotherTypeReadAsTheDefault)
{
    profile.WriteString("Settings", "Mixed", "12");
    profile.WriteInt("Settings", "Number", -3);
    EXPECT_EQ(profile.GetInt("Settings", "Mixed", 42), 42);
    EXPECT_EQ(profile.GetString("Settings", "Number", "dflt"), "dflt");
    EXPECT_FALSE(profile.GetBinary("Settings", "Number").has_value());
    EXPECT_EQ(profile.GetInt("Settings", "Number", 0), -3);
    EXPECT_EQ(profile.GetInt("Settings", "Absent", 9), 9);
}

TEST_F(ProfileFixture, TextsAndBinaryValuesRoundTripThroughTheFile)
{
    QByteArray bytes;
    for (int i = 0; i < 300; ++i)
        bytes += char(i * 7);
    const QString awkward = QString::fromUtf8("Größe \"quoted\" back\\slash\nnew line\t[x]");
    profile.WriteBinary("Presets", "Block", bytes);
    profile.WriteString("Sec]tion", "Na\"me", awkward);
    profile.WriteBinary("Presets", "Empty", QByteArray());

    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetBinary("Presets", "Block").value_or(QByteArray()), bytes);
    EXPECT_EQ(reread.GetBinary("Presets", "Empty").value_or("x"), QByteArray());
    EXPECT_EQ(reread.GetString("sec]tion", "na\"me"), awkward);
}

TEST_F(ProfileFixture, DeletingASectionTakesItsSubkeys)
{
    profile.WriteInt("Workspace", "A", 1);
    profile.WriteInt("Workspace\\MFCToolBar-1", "B", 2);
    profile.WriteInt("Workspacer", "C", 3);
    EXPECT_TRUE(profile.SectionExists("workspace\\mfctoolbar-1"));
    EXPECT_TRUE(profile.DeleteSection("WORKSPACE"));
    EXPECT_FALSE(profile.SectionExists("Workspace"));
    EXPECT_EQ(profile.GetInt("Workspacer", "C", 0), 3);
    EXPECT_EQ(file->SubKeys("Norvane"), QStringList{"Workspacer"});
}

TEST_F(ProfileFixture, DeferredWritesLandOnceAtTheEnd)
{
    {
        RegistryFile::DeferWrites defer(*file);
        for (int i = 0; i < 50; ++i)
            profile.WriteInt("Many", QString("V%1").arg(i), i);
        EXPECT_FALSE(QFile::exists(path()));
    }
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("Many", "v49", -1), 49);
}

TEST_F(ProfileFixture, ChangesOfAnotherWriterAreMergedNotLost)
{
    profile.WriteInt("S", "Mine", 1);
    ProfileStore other(std::make_shared<RegistryFile>(path()), "Norvane");
    other.WriteInt("S", "Theirs", 2);
    profile.WriteInt("S", "MineToo", 3);

    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("S", "Mine", 0), 1);
    EXPECT_EQ(reread.GetInt("S", "Theirs", 0), 2);
    EXPECT_EQ(reread.GetInt("S", "MineToo", 0), 3);
}

TEST_F(ProfileFixture, AHandEditedFileWithBadLinesKeepsItsGoodValues)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; comment\n[Norvane\\Settings]\n\"Good\"=dword:0000000a\n\"Bad\"=dword:zz\n"
            "garbage line\n\"Hex\"=hex:01,02,\\\n  03\n\"Str\"=\"unterminated\n");
    f.close();
    ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
    EXPECT_EQ(reread.GetInt("Settings", "Good", 0), 10);
    EXPECT_EQ(reread.GetInt("Settings", "Bad", -1), -1);
    EXPECT_EQ(reread.GetBinary("Settings", "Hex").value_or(""), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(reread.GetString("Settings", "Str", "none"), "none");
}

// A writer killed at any moment leaves either the old or the new file, never a torn one.
TEST_F(ProfileFixture, KillingAWriterLeavesTheProfileReadable)
{
    const QByteArray big(200000, 'x');
    profile.WriteBinary("S", "Big", big);
    profile.WriteInt("S", "Marker", 1);

    for (int round = 0; round < 5; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RegistryFile own(path());
            for (int i = 0;; ++i)
                own.SetValue("Norvane\\S", "Counter", RegValue::FromDword(std::uint32_t(i)));
        }
        usleep(20000 + round * 7000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        ProfileStore reread(std::make_shared<RegistryFile>(path()), "Norvane");
        EXPECT_EQ(reread.GetInt("S", "Marker", 0), 1);
        EXPECT_EQ(reread.GetBinary("S", "Big").value_or(QByteArray()), big);
    }
}

TEST(SystemStore, ReadsDwordsAndRefusesWrites)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/system.reg";
    {
        RegistryFile writable(path);
        writable.SetValue("SYSTEM", "Magic", RegValue::FromDword(0x5E1A07));
        writable.SetValue("SYSTEM", "Text", RegValue::FromString("x"));
    }
    SetSystemStorePath(path);
    EXPECT_EQ(ReadSystemDword("magic"), 0x5E1A07u);
    EXPECT_EQ(ReadSystemDword("Text", 7), 7u);
    EXPECT_EQ(ReadSystemDword("OpencvDemosaic"), 0u);
    EXPECT_TRUE(SystemStore().IsReadOnly());
    EXPECT_FALSE(const_cast<RegistryFile&>(SystemStore()).SetValue("SYSTEM", "Magic", RegValue::FromDword(1)));
    SetSystemStorePath(QString());
}

TEST(AppProfile, LiesBelowMakerAndProductInTheConfigHome)
{
    OpenAppProfile("Drovetta", "Norvane");
    AppProfile().WriteInt("Settings", "X", 5);
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Drovetta/Norvane.reg";
    EXPECT_EQ(AppProfile().Store().FilePath(), expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(AppProfile().SectionKey("Settings"), "Norvane\\Settings");
}

} // namespace
