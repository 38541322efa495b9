// The ground of the drawing-tool tests: a real image view in a test main
// window, the measurement module set up in pixels at 96 dpi, and the mouse
// helpers that draw on the view's viewport in image coordinates.
#pragma once

#include "libs/parlo/parlo.h"
#include "measure/objects/HitGeometry.h"
#include "measure/objects/LabelFonts.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/objects/MeasurementHooks.h"
#include "measure/settings/MeasurementModule.h"
#include "measure/tools/MeasureToolSet.h"
#include "measure/units/LengthUnitTable.h"
#include "platform/Dpi.h"
#include "platform/MessageBox.h"
#include "tests/measure/ShapeResultText.h"
#include "tests/support/TestEnvironment.h"
#include "tests/view/ViewFixtures.h"
#include "view/ImageFrame.h"
#include "view/MouseMode.h"
#include "view/ScopeView.h"
#include "view/ImageDocument.h"
#include "view/ViewMetrics.h"
#include "view/ViewOverlays.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A 24-bit picture of one grey level (255: white).
inline DibHandle ToolViewPicture(int width, int height, std::uint8_t level = 0xFF)
{
    DibHandle dib(DibCreate(width, height, 24));
    for (int y = 0; y < height; ++y)
        std::fill_n(DibRow(dib.get(), y), std::size_t(width) * 3, level);
    return dib;
}

class ToolViewFixture : public testing::Test, protected ShapeResultText
{
protected:
    // The measurement settings every tool test starts from; a fixture changes
    // what it needs after this and before OpenView().
    void PrepareTools()
    {
        parlo_init(BinDir() + "/../parlo", "en");
        SetScreenDpi(96, 96);
        MeasureOptions() = MeasureSettings();
        LoadLengthUnits(QStringLiteral("/nonexistent/norvane.unit"));
        CurrentLengthUnit = 0;
        LoadViewCursors();
        cursors.Load();
        // Fresh tools for every test, wired into the views as start-up wires them.
        tools = std::make_unique<MeasureToolSet>(choice, cursors, measurement.tables);
        m_previousBeep = SetMessageBeepHook([this] { ++m_beeps; });
    }
    // An image window of 420 x 320 (a 400 x 300 view) showing the picture, its
    // layers the active ones.
    void OpenView(DibHandle picture)
    {
        auto* frame = new CImageFrame(main.settings, {}, {.tools = &choice, .measurement = &measurement});
        main.Add(frame, QSize(420, 320));
        frame->View()->SetImage(std::move(picture), CScopeView::UpdateGeometry);
        ProcessEvents();
        view = frame->View();
        set = &view->Document()->Layers();
        SetActiveLayerSet(view);
    }
    void TearDown() override
    {
        SetMessageBeepHook(m_previousBeep);
        tools.reset();
    }

    // The viewport point that shows the image point (x, y) at the view's zoom.
    QPoint At(int x, int y) const
    {
        return QPoint(set->selection->originX, set->selection->originY)
             + QPoint(x, y) * set->selection->zoomNum / set->selection->zoomDen;
    }
    QWidget* Port() const { return view->viewport(); }
    QImage Grab() const { return Port()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    void MoveTo(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), Port()->mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                         mods);
        QApplication::sendEvent(Port(), &move);
    }
    // A move to the image point, then a click there.
    void ClickAt(int x, int y, Qt::KeyboardModifiers mods = {})
    {
        MoveTo(At(x, y), mods);
        QTest::mouseClick(Port(), Qt::LeftButton, mods, At(x, y));
    }
    void ClickAll(const std::vector<QPoint>& points, Qt::KeyboardModifiers mods = {})
    {
        for (const QPoint& p : points)
            ClickAt(p.x(), p.y(), mods);
    }
    void RightClickAt(int x, int y) { QTest::mouseClick(Port(), Qt::RightButton, {}, At(x, y)); }
    // Clears the current layer, then runs a tool command as its menu item does.
    void Choose(UINT command)
    {
        if (set->currentLayer)
            set->currentLayer->Clear();
        ASSERT_TRUE(view->RunCommand(command));
    }
    // The current layer's one object, of kind T.
    template <typename T>
    T* Only() const
    {
        if (!set->currentLayer || set->currentLayer->shapes.size() != 1)
            return nullptr;
        return dynamic_cast<T*>(set->currentLayer->shapes.front());
    }
    std::vector<Shape*> Shapes() const
    {
        return set->currentLayer ? set->currentLayer->shapes : std::vector<Shape*>();
    }

    // The test's tool choice, which its tools fill and its windows share; it
    // outlives both.
    ToolChoice choice;
    // The module's cursors, which the tools are handed as start-up hands them.
    MeasurementCursors cursors;
    // The measurement settings and tables of the test's windows and tools.
    MeasurementContext measurement;
    std::unique_ptr<MeasureToolSet> tools;
    TestMainWindow main;
    CScopeView* view = nullptr;
    LayerSet* set = nullptr;
    int m_beeps = 0;
    std::function<void()> m_previousBeep;
};
