// Replays a fuzz target's corpus through the target, so that every input that once
// found a fault keeps being tried. The build names the corpus folder and the test
// suite, one replay program for each target.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(NORVANE_FUZZ_SUITE, EveryInputIsReadWithoutFault)
{
    const QString folder = QStringLiteral(NORVANE_FUZZ_CORPUS);
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty()) << folder.toStdString();
    for (const QString& name : names) {
        QFile file(folder + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())), 0);
    }
}

} // namespace
