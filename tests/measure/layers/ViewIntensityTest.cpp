// Pixel statistics in a real image view: the property pane's intensity cells and
// the measurement list's mean-intensity column read an object's cached values, so
// that repaints and redraws never scan again, and a new image makes every object
// measure once more on its next read.

#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/panes/PropertyList.h"
#include "measure/panes/PropertyPane.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/IntensityStats.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasureTables.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeSelection.h"
#include "platform/Dpi.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ImageFrame.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"

#include <gtest/gtest.h>

namespace {

// One image view feeds two panes, and the test follows an object's mean intensity from the pixels
// through its cache into the property cells and the list column. The fixture shares one
// measurement context between the frame and the measurement pane, and makes the view's layer set
// the active one before the panes are built. Pixels are then overwritten directly in the image
// memory, so a stale value proves a cached read and a fresh one a new scan. Handing the view
// another image is the step that makes the cached values invalid.
constexpr int kMeanIntensityKind = 24;

QString ViewIntensityText(const char* key)
{
    // Expected names come from the same string table as the panes' names, so the comparison
    // doesn't depend on the wording.
    return parlo_string(QString::fromLatin1(key));
}

// A 24-bit image of one grey level.
DibHandle GreyImage(int width, int height, std::uint8_t level)
{
    DibHandle image(DibCreate(width, height, 24));
    // The whole stride is filled, padding included. Equal bytes give equal red, green and blue, so
    // the channel order doesn't matter.
    for (int y = 0; y < height; ++y)
        std::memset(DibRow(image.get(), y), level, DibStride(image.get()));
    return image;
}

class ViewIntensityTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        MeasureOptions().decimalSeparator = u'.';
        // The global options are saved before they are replaced by defaults, and TearDown puts
        // them back. The decimal point set just before is part of what is saved.
        m_options = MeasureOptions();
        MeasureOptions() = MeasureSettings();
        SetFactoryColumnLayout(m_context.columns);
        // The column is switched on after the factory layout is set, so that the layout can't
        // override it. MeanCell fails if the list has no such column.
        m_context.columns.visible[kMeanIntensityKind] = 1;
        RebuildStatisticRows(m_context.tables);

        // The frame receives a pointer to the context, which must therefore outlive it.
        m_frame = new CImageFrame(m_main.settings, {}, WindowServices{.measurement = &m_context});
        m_main.Add(m_frame, QSize(420, 320));
        m_view = m_frame->View();
        m_view->SetImage(GreyImage(64, 48, 100), CScopeView::UpdateGeometry);
        SetActiveLayerSet(m_view);
        ProcessEvents();

        m_properties = std::make_unique<CPropertyPane>();
        m_properties->resize(300, 600);
        m_properties->show();
        m_measurements = std::make_unique<CMeasurementPane>(m_context);
        m_measurements->resize(900, 300);
        m_measurements->show();
    }
    void TearDown() override
    {
        // The panes go first, while the active layer set and the options they work with are still
        // in place.
        m_properties.reset();
        m_measurements.reset();
        MakeLayerSetActive(nullptr);
        MeasureOptions() = m_options;
        SetFactoryColumnLayout(m_context.columns);
        RebuildStatisticRows(m_context.tables);
    }

    LayerSet& Set() { return m_view->Document()->Layers(); }
    Rect* AddRect(const ShapeRect& r)
    {
        // The first object creates the layer and later ones join it, so objects appear in the list
        // in the order they were added: row 0, then row 1.
        CLayer* layer = Set().layers.empty() ? LayerSetAddLayer(&Set()) : Set().layers.front();
        auto* rect = new Rect(RectSubKind::Rectangle, r);
        rect->finished = true;
        layer->AddShape(rect);
        return rect;
    }
    void Select(Shape* shape)
    {
        Set().selection->enabled = 1;
        // The selection is cleared first, so the property pane shows the values of this one shape.
        ShapeSelectionClear(Set().selection);
        ShapeSelectionSelect(Set().selection, {shape, true, false, false});
    }
    CMFCPropertyGridProperty* IntensityGroup() { return m_properties->List()->Group(CPropertyList::kIntensity); }
    QStringList IntensityNames()
    {
        QStringList names;
        for (int i = 0; i < IntensityGroup()->GetSubItemsCount(); ++i)
            names << IntensityGroup()->GetSubItem(i)->GetName();
        return names;
    }
    QStringList IntensityValues()
    {
        QStringList values;
        for (int i = 0; i < IntensityGroup()->GetSubItemsCount(); ++i)
            values << IntensityGroup()->GetSubItem(i)->GetValue().toString();
        return values;
    }
    QString MeanCell(int row)
    {
        CMeasureList& list = *m_measurements->List();
        // The column is looked up by its kind because its position depends on which columns are
        // visible.
        for (int c = 0; c < list.model()->columnCount(); ++c)
            if (list.KindOfColumn(c) == kMeanIntensityKind)
                return list.CellText(row, c);
        // ADD_FAILURE is used because a fatal ASSERT can't return from a function that has a
        // result; the empty string then fails the caller's comparison as well.
        ADD_FAILURE() << "no mean-intensity column";
        return {};
    }

    // The settings of the view's layers and of the measurement list.
    MeasurementContext m_context;
    // Declared after the context and so destroyed before it, since members are destroyed in
    // reverse order.
    TestMainWindow m_main;
    CImageFrame* m_frame = nullptr;
    CScopeView* m_view = nullptr;
    std::unique_ptr<CPropertyPane> m_properties;
    std::unique_ptr<CMeasurementPane> m_measurements;
    MeasureSettings m_options;
};

TEST_F(ViewIntensityTest, CellsAndColumnReadTheCacheUntilTheImageIsReplaced)
{
    Rect* rect = AddRect({4, 4, 14, 10});
    Select(rect);
    ProcessEvents();
    // The rectangle is 10 wide and 6 high with its right and bottom edges outside, hence 60
    // pixels. They are all alike, so minimum, maximum and mean agree and both deviations are 0.
    EXPECT_EQ(IntensityNames(), (QStringList{ViewIntensityText("ids_count"), ViewIntensityText("ids_mean"), ViewIntensityText("ids_min"), ViewIntensityText("ids_max"),
                                             ViewIntensityText("ids_starddev"), ViewIntensityText("ids_samstarddev")}));
    // Grey 100 counts 29 + 58 + 11.
    EXPECT_EQ(IntensityValues(), (QStringList{"60", "98.00", "98", "98", "0.00", "0.00"}));
    EXPECT_EQ(MeanCell(0), "98.00");

    // Pixels changed behind the document's back show what the reads take from the
    // cache.
    const auto paintOver = [this](std::uint8_t level) {
        // Writing straight into the bitmap bypasses SetImage, so no object learns that its values
        // are out of date.
        PackedDib* image = m_view->Document()->Image();
        for (int y = 0; y < 48; ++y)
            std::memset(DibRow(image, y), level, DibStride(image));
    };
    paintOver(0);
    // repaint() draws at once, where update() would only queue the drawing, so a scan during
    // painting would have happened before the next check.
    m_view->viewport()->repaint();
    m_measurements->List()->viewport()->repaint();
    m_measurements->List()->CellText(0, 0);
    EXPECT_EQ(MeanCell(0), "98.00") << "repaints and redraws read the cache";
    ProcessEvents();
    EXPECT_EQ(IntensityValues().value(1), "98.00");

    // A new object has nothing cached: it measures the pixels as they are now.
    AddRect({0, 0, 2, 2});
    ProcessEvents();
    // The new object measures black, while the older one beside it keeps 98.00: adding an object
    // doesn't discard the values of others.
    EXPECT_EQ(MeanCell(1), "0.00");
    EXPECT_EQ(MeanCell(0), "98.00");

    // A new image: every object is stale, and its next read measures it, once.
    m_view->SetImage(GreyImage(64, 48, 255), 0);
    ProcessEvents();
    // White reads 254 because each channel's share is cut to a whole number before the sum: 76 +
    // 149 + 29 with the usual luma weights.
    EXPECT_EQ(IntensityValues().value(1), "254.00");
    EXPECT_EQ(MeanCell(0), "254.00");
    EXPECT_EQ(MeanCell(1), "254.00");
    // Black pixels would now give 0.00 on another scan, so 254.00 below shows that the reads above
    // refilled the cache.
    paintOver(0);
    m_view->viewport()->repaint();
    m_measurements->List()->viewport()->repaint();
    EXPECT_EQ(MeanCell(0), "254.00");
    EXPECT_EQ(MeanCell(1), "254.00");
}

} // namespace
