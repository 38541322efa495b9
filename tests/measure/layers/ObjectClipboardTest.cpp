// Objects between two image windows' sets through the clipboard: copy, cut and
// paste with their groups.

#include "measure/objects/ObjectClipboard.h"
#include "tests/support/SkipOrFail.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureRows.h"
#include "measure/objects/Rect.h"
#include "platform/BinaryIo.h"
#include "platform/MessageBox.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/support/MeasurementSamples.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

class ObjectClipboardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        QGuiApplication::clipboard()->clear();
        LayerSetInit(&m_source, &m_sourceWindow, nullptr, &m_context);
        LayerSetInit(&m_target, &m_targetWindow, nullptr, &m_context);
        m_from = LayerSetAddLayer(&m_source);
        m_objects = EveryKindOfObject(m_from);
        m_to = LayerSetAddLayer(&m_target);
    }
    void TearDown() override
    {
        // The sets go without a word to the log a test switched on.
        m_context.csvLog.on = false;
        m_context.csvLog.path.clear();
        LayerSetDestroy(&m_source);
        LayerSetDestroy(&m_target);
    }

    // Each object's record, which holds all it is.
    static QByteArray Bytes(const Shape* shape)
    {
        BinaryWriter out;
        shape->Write(out, 0, 0);
        return out.Take();
    }

    // The settings and tables both sets keep (the "Gap" definition).
    MeasurementContext m_context;
    QWidget m_sourceWindow;
    QWidget m_targetWindow;
    LayerSet m_source;
    LayerSet m_target;
    CLayer* m_from = nullptr;
    CLayer* m_to = nullptr;
    std::vector<Shape*> m_objects;
};

TEST_F(ObjectClipboardTest, PastedObjectsKeepTheirImageCoordinatesAndAreSelected)
{
    m_to->AddShape(new Point(QPoint(1, 1)));
    LayerSetSelect(&m_target, m_to->shapes.front(), false, false);
    CopySelectionToClipboard({m_objects[3], m_objects[20]}, &m_sourceWindow);
    ASSERT_TRUE(ClipboardHasObjects());

    HubRecorder hub;
    m_to->Paste();
    ASSERT_EQ(m_to->shapes.size(), 3u);
    EXPECT_EQ(Bytes(m_to->shapes[1]), Bytes(m_objects[3]));
    EXPECT_EQ(Bytes(m_to->shapes[2]), Bytes(m_objects[20]));
    EXPECT_EQ(m_to->shapes[1]->layer, m_to);
    EXPECT_EQ(m_target.selection->selected, (std::vector<Shape*>{m_to->shapes[1], m_to->shapes[2]}));
    const std::vector<int> codes = hub.Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{MC_OBJECT_ADDED, MC_SELECTION}));

    // A second paste gives an independent copy, which is then the selection.
    m_to->Paste();
    ASSERT_EQ(m_to->shapes.size(), 5u);
    EXPECT_NE(m_to->shapes[3], m_to->shapes[1]);
    EXPECT_EQ(m_target.selection->selected, (std::vector<Shape*>{m_to->shapes[3], m_to->shapes[4]}));
    m_to->shapes[3]->Move(5, 5, 0);
    EXPECT_EQ(Bytes(m_to->shapes[1]), Bytes(m_objects[3]));
}

TEST_F(ObjectClipboardTest, GroupsComeAlongByTheirPositionsAmongTheCopiedObjects)
{
    // The whole layer: its groups come back as they were.
    m_from->groups.push_back(ShapeGroup{nullptr, true, {m_objects[0], m_objects[1]}, QString(), {}});
    m_from->groups.push_back(
        ShapeGroup{LoadGapDefinition(m_context.tables).guid.c_str(), true, {m_objects[2], m_objects[4]}, QStringLiteral("Gap 1"), {}});
    CopySelectionToClipboard(m_from->shapes, &m_sourceWindow);
    m_to->Paste();
    ASSERT_EQ(m_to->shapes.size(), m_objects.size());
    ASSERT_EQ(m_to->groups.size(), 2u);
    EXPECT_EQ(m_to->groups.front().members, (std::vector<Shape*>{m_to->shapes[0], m_to->shapes[1]}));
    EXPECT_EQ(m_to->groups.back().members, (std::vector<Shape*>{m_to->shapes[2], m_to->shapes[4]}));
    EXPECT_EQ(m_to->groups.back().meaobjId, LoadGapDefinition(m_context.tables).guid.c_str());
    EXPECT_EQ(m_to->groups.back().name, QStringLiteral("Gap 1"));

    // The second and third objects of a layer where they form a group.
    m_to->Clear();
    m_from->groups.clear();
    m_from->groups.push_back(ShapeGroup{nullptr, true, {m_objects[1], m_objects[2]}, QString(), {}});
    CopySelectionToClipboard({m_objects[1], m_objects[2]}, &m_sourceWindow);
    m_to->Paste();
    ASSERT_EQ(m_to->shapes.size(), 2u);
    ASSERT_EQ(m_to->groups.size(), 1u);
    EXPECT_EQ(m_to->groups.front().members, (std::vector<Shape*>{m_to->shapes[0], m_to->shapes[1]}));
}

TEST_F(ObjectClipboardTest, CutAsksNothingAndLogsNothing)
{
    MessageBoxRecorder boxes;
    // The log the user keeps of deleted measurements, written by the program's
    // own writer, which makes the file with its first rows.
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("deleted.csv"));
    m_context.csvLog.on = true;
    m_context.csvLog.path = log;
    LayerSetSelect(&m_source, m_objects[0], false, false);
    LayerSetSelect(&m_source, m_objects[5], true, false);
    const QByteArray first = Bytes(m_objects[0]);
    m_from->DeleteSelection(false, true);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_FALSE(QFile::exists(log)) << "a cut logs nothing";
    EXPECT_EQ(m_from->shapes.size(), m_objects.size() - 2);
    m_to->Paste();
    ASSERT_EQ(m_to->shapes.size(), 2u);
    EXPECT_EQ(Bytes(m_to->shapes[0]), first);
}

TEST_F(ObjectClipboardTest, TheBlockAndWhatIsNotPasted)
{
    m_from->groups.push_back(ShapeGroup{nullptr, true, {m_objects[0], m_objects[1]}, QString(), {}});
    const std::vector<Shape*> copied = {m_objects[0], m_objects[1], m_objects[2]};
    const QByteArray block = BuildObjectsBlock(copied);
    std::uint32_t size = 47;
    for (const Shape* shape : copied)
        size += shape->GetSerializedSize();
    size += ShapeGroupGetSize(m_from->groups.front(), copied);
    EXPECT_EQ(std::uint32_t(block.size()), size);
    EXPECT_EQ(block.left(39), QByteArray(kObjectsFormatGuid, 39));
    EXPECT_EQ(block.right(3), QByteArray(3, '\0'));

    QByteArray otherHead = block;
    otherHead[1] = 'C';
    QByteArray damaged = block;
    const std::uint32_t noClass = 2;
    std::memcpy(damaged.data() + 43 + m_objects[0]->GetSerializedSize() + 4, &noClass, 4);
    const struct
    {
        const char* name;
        QByteArray data;
    } rows[] = {
        {"data not starting with the GUID text", otherHead},
        {"a record that yields no object", damaged},
        {"data cut inside a record", block.left(300)},
        {"data cut inside the groups", block.left(block.size() - 10)},
    };
    for (const auto& r : rows) {
        auto* data = new QMimeData;
        data->setData(ObjectsMimeType(), r.data);
        QGuiApplication::clipboard()->setMimeData(data);
        HubRecorder hub;
        m_to->Paste();
        EXPECT_TRUE(m_to->shapes.empty()) << r.name;
        EXPECT_TRUE(m_to->groups.empty()) << r.name;
        EXPECT_TRUE(hub.Codes().empty()) << r.name;
    }
}

// A line read from a damaged block may carry flag bits nobody sets. Its record
// ends with its flags, and a record of its type that ends in "POLY" is a polygon's:
// copied as read, such a line would paste as a polygon or not at all. Only the
// known bits are kept, so it pastes as the line it is (found by fuzzing).
TEST_F(ObjectClipboardTest, ALineFromADamagedBlockCopiesAndPastesAsTheSameLine)
{
    const auto line = std::find_if(m_objects.begin(), m_objects.end(), [](const Shape* shape) {
        return dynamic_cast<const Rect*>(shape) && shape->GetSerializedSize() == kRectRecordSize;
    });
    ASSERT_NE(line, m_objects.end());
    QByteArray record = Bytes(*line);
    // The flags read "POLY"; the record claims four bytes more, so that it is read
    // as a line.
    record.replace(record.size() - 4, 4, QByteArray("POLY", 4));
    const std::uint32_t claimed = std::uint32_t(record.size()) + 4;
    std::memcpy(record.data(), &claimed, 4);
    QByteArray block(kObjectsFormatGuid, kObjectsFormatHead);
    const std::uint32_t one = 1;
    block.append(reinterpret_cast<const char*>(&one), 4);
    block.append(record);
    block.append(QByteArray(8, '\0')); // the claimed rest, read as no groups, then slack

    std::vector<Shape*> read;
    std::list<ShapeGroup> groups;
    ASSERT_TRUE(ReadObjectsBlock(block, m_to, read, groups));
    ASSERT_EQ(read.size(), 1u);
    const QByteArray copied = BuildObjectsBlock(read);
    std::vector<Shape*> pasted;
    ASSERT_TRUE(ReadObjectsBlock(copied, m_to, pasted, groups));
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_NE(dynamic_cast<Rect*>(pasted[0]), nullptr);
    EXPECT_EQ(Bytes(pasted[0]), Bytes(read[0]));
    EXPECT_EQ(dynamic_cast<Rect*>(pasted[0])->rectFlags, dynamic_cast<Rect*>(*line)->rectFlags & 3u);
    for (Shape* shape : read)
        delete shape;
    for (Shape* shape : pasted)
        delete shape;
}

// Between instances of the program: the clipboard is the display's, and the data
// come from the process that copied them while it runs its event loop.
TEST_F(ObjectClipboardTest, ASecondProcessPastesTheObjectsThisOneCopied)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        SkipOrFailWithoutTool("needs an X11 display");
    m_from->groups.push_back(ShapeGroup{nullptr, true, {m_objects[1], m_objects[2]}, QString(), {}});
    const std::vector<Shape*> copied = {m_objects[1], m_objects[2], m_objects[20]};
    CopySelectionToClipboard(copied, &m_sourceWindow);
    ASSERT_TRUE(ClipboardHasObjects());

    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("pasted.msm"));
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&second, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&second, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(60000);
    second.start(QCoreApplication::applicationDirPath() + QStringLiteral("/object_paste_probe"), {written});
    loop.exec();
    if (second.state() != QProcess::NotRunning) {
        second.kill();
        second.waitForFinished();
        FAIL() << "the second process did not finish";
    }
    ASSERT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("selected 3"));

    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LayerSet pasted;
    ASSERT_TRUE(LayerSetReadMsmFile(&pasted, &file));
    ASSERT_EQ(pasted.layers.size(), 1u);
    const CLayer* layer = pasted.layers.front();
    ASSERT_EQ(layer->shapes.size(), copied.size());
    for (std::size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(Bytes(layer->shapes[i]), Bytes(copied[i])) << i;
    ASSERT_EQ(layer->groups.size(), 1u);
    EXPECT_EQ(layer->groups.front().members, (std::vector<Shape*>{layer->shapes[0], layer->shapes[1]}));
}

} // namespace
