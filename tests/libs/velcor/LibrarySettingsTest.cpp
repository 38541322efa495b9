#include "libs/velcor/core/LibrarySettings.h"

#include "platform/ProfileStore.h"
#include "platform/RegistryFile.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kMaker = QStringLiteral("VelcorTest");
const QString kProduct = QStringLiteral("Reopened");

// Another writer of the same file, as the program's own profile is.
void WriteElsewhere(const QString& entry, const QString& value)
{
    ProfileStore other(std::make_shared<RegistryFile>(UserStorePath(kMaker, kProduct)), kProduct);
    ASSERT_TRUE(other.WriteString(QStringLiteral("Velcor"), entry, value));
}

// The library's store as the other tests of this program find it.
void OpenTheDefaultStoreAgain()
{
    const QString maker = QCoreApplication::organizationName();
    const QString product = QCoreApplication::applicationName();
    velcor::LibrarySettings::Instance().Open(maker.isEmpty() ? QStringLiteral("velcor") : maker,
                                             product.isEmpty() ? QStringLiteral("velcor") : product);
}

} // namespace

// Opened again for the same names, the settings keep what the library wrote and
// still see what another writer changed in the file since: the same value
// written again, a longer one, and the file gone.
TEST(LibrarySettings, OpenedAgainTheyShowTheFileAsItIsNow)
{
    velcor::LibrarySettings& settings = velcor::LibrarySettings::Instance();
    QFile::remove(UserStorePath(kMaker, kProduct));
    settings.Open(kMaker, kProduct);
    settings.SetText(QStringLiteral("LastBroadcastUrl"), QStringLiteral("rtsp://a"));
    settings.Open(kMaker, kProduct);
    EXPECT_EQ(settings.Text(QStringLiteral("LastBroadcastUrl")), QStringLiteral("rtsp://a")) << "unchanged file";

    struct Case
    {
        QString written; // by the other writer; empty: the file is removed
        const char* what;
    } cases[] = {
        {QStringLiteral("rtsp://b"), "a value of the same length, at once"},
        {QStringLiteral("rtsp://longer"), "a longer value"},
        {QString(), "the file removed"},
    };
    for (const Case& c : cases) {
        if (c.written.isEmpty())
            ASSERT_TRUE(QFile::remove(UserStorePath(kMaker, kProduct))) << c.what;
        else
            WriteElsewhere(QStringLiteral("LastBroadcastUrl"), c.written);
        settings.Open(kMaker, kProduct);
        EXPECT_EQ(settings.Text(QStringLiteral("LastBroadcastUrl")), c.written) << c.what;
    }
    OpenTheDefaultStoreAgain();
    QFile::remove(UserStorePath(kMaker, kProduct));
}
