// The property pane over a real layer set: what each selection shows, edits typed
// into the grid going into the objects (with their clamps shown back), the name
// dialog, the coordinate items of a point list, the segment list with its exports,
// and the refreshes the change hub brings.

#include "measure/panes/PropertyPane.h"

#include "measure/objects/MeasureTables.h"
#include "measure/objects/MeasurementContext.h"
#include "measure/panes/MeasureList.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/panes/MeasurementPanes.h"
#include "ui/UiStyle.h"
#include "ui/VisualManager.h"

#include "libs/parlo/parlo.h"
#include "measure/exports/MeasureExports.h"
#include "measure/objects/LayerSet.h"
#include "measure/objects/MeasureSettings.h"
#include "measure/objects/Poly.h"
#include "measure/objects/Rect.h"
#include "measure/objects/ShapeLabels.h"
#include "measure/objects/ShapeSelection.h"
#include "measure/objects/Text.h"
#include "measure/panes/LayerDialogs.h"
#include "measure/panes/PropertyGridItems.h"
#include "measure/panes/PropertyList.h"
#include "platform/ShellOpen.h"
#include "platform/ooxml/OpenWithDesktop.h"
#include "platform/ooxml/XlsxReader.h"
#include "tests/measure/layers/HubRecorder.h"
#include "tests/measure/objects/TestShapes.h"
#include "tests/support/TestEnvironment.h"
#include "ui/CheckComboBox.h"
#include "ui/MFCColorBarEx.h"
#include "ui/MFCColorPopupMenuEx.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QMainWindow>
#include <QMenu>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Expected texts are looked up under the same keys the pane uses, so the checks hold whatever
// wording the language table has. The table must be loaded first, which SetUp does.
QString PropertyPaneText(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// Answers the next modal dialog once it is up: `fill` sets it, then it is accepted.
void AnswerNextDialog(std::function<void(QDialog*)> fill)
{
    // A modal dialog holds up the code that opens it, so this must be called before the click that
    // brings the dialog. The timer keeps polling until it finds one, so each call needs a dialog
    // to follow it.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, fill] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is touched, so that no further tick can answer it twice. The
        // timer is deleted later because this code still runs inside its own signal.
        poll->stop();
        poll->deleteLater();
        fill(dialog);
        dialog->accept();
    });
    poll->start();
}

// Holds a layer set with one layer, made the active set, and a visible pane that follows it. Tests
// add shapes, select them through Select and then read or edit the grid's items. Changes reach the
// pane through notifications, so a test that writes a shape's fields directly must also send one.
class PropertyPaneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        parlo_init(BinDir() + "/../parlo", "en");
        LayerSetInit(&m_set, &m_window, nullptr, &m_context);
        m_layer = LayerSetAddLayer(&m_set);
        m_set.selection->enabled = 1;
        // The image limits the coordinates that can be typed: with a right edge of 100, an X of
        // 500 ends up as 100.
        m_set.imageRect = {0, 0, 100, 80};
        // The pane's constructor takes no set, so the set is made the active one first, under the
        // same window it was initialised with.
        SetActiveLayerSet(&m_window);
        m_pane = std::make_unique<CPropertyPane>();
        m_pane->resize(300, 600);
        // The pane has to be visible, because a hidden one leaves its groups empty until it is
        // shown again.
        m_pane->show();
    }
    void TearDown() override
    {
        // The pane goes first because it refers to the set's shapes by pointer. The set follows,
        // and last the active set is cleared so that the next test starts without one.
        m_pane.reset();
        LayerSetDestroy(&m_set);
        MakeLayerSetActive(nullptr);
    }

    CPropertyList& List() { return *m_pane->List(); }
    CMFCPropertyGridProperty* Group(int index) { return List().Group(index); }
    QStringList Names(int group)
    {
        // Names come in grid order, and the tests compare whole lists, so a moved or additional
        // item fails them as well as a missing one.
        QStringList names;
        for (int i = 0; i < Group(group)->GetSubItemsCount(); ++i)
            names << Group(group)->GetSubItem(i)->GetName();
        return names;
    }
    CMFCPropertyGridProperty* Item(int group, const QString& name)
    {
        for (int i = 0; i < Group(group)->GetSubItemsCount(); ++i)
            if (Group(group)->GetSubItem(i)->GetName() == name)
                return Group(group)->GetSubItem(i);
        // The fatal assertions work only in functions returning void, so the failure is recorded
        // here and the test runs on with a null item.
        ADD_FAILURE() << "no item " << name.toStdString();
        return nullptr;
    }
    Rect* AddRect(const ShapeRect& r = {10, 10, 40, 30})
    {
        // The corners are left, top, right and bottom, so the default is 30 wide and 20 high. The
        // shape is handed to the layer and the tests do not delete it.
        auto* rect = new Rect(RectSubKind::Rectangle, r);
        rect->finished = true;
        m_layer->AddShape(rect);
        return rect;
    }
    Poly* AddPoly(int type, const std::vector<QPoint>& vertices)
    {
        // The bounds passed in are empty; the outline comes only from the vertices assigned next.
        auto* poly = new Poly({0, 0, 0, 0}, type, 0);
        poly->vertices = vertices;
        poly->finished = true;
        m_layer->AddShape(poly);
        return poly;
    }
    void Select(std::vector<Shape*> shapes)
    {
        ShapeSelectionClear(m_set.selection);
        // With no shape to select, the loop below does nothing, so the selection change is
        // announced here for the pane to empty itself.
        if (shapes.empty())
            NotifyMeasurementChange(&m_set, MC_SELECTION, nullptr);
        // The third flag is false for the first shape and true for the later ones, which join the
        // selection instead of replacing it. The order counts: Select({b, a}) makes b the pair's
        // first object and a its second.
        for (std::size_t i = 0; i < shapes.size(); ++i)
            ShapeSelectionSelect(m_set.selection, {shapes[i], true, i > 0, false});
    }
    // Types into the item's in-place editor and presses Enter.
    void Type(CMFCPropertyGridProperty* item, const QString& text)
    {
        // The assertions in this helper end only the helper, not the test that called it.
        ASSERT_TRUE(List().EditItem(item));
        QWidget* edit = item->InPlaceEdit();
        ASSERT_NE(edit, nullptr);
        if (auto* spin = qobject_cast<QSpinBox*>(edit)) {
            // The old number is selected first so that the typed digits replace it; otherwise they
            // would be added to it, and 12 typed at a 1 could become 112.
            QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(spin, text);
        } else {
            auto* line = qobject_cast<QLineEdit*>(edit);
            ASSERT_NE(line, nullptr);
            line->setText(text);
        }
        // Enter is what commits the text; until then the object has not been given the value.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Opens the item's list and picks an entry.
    void Pick(CMFCPropertyGridProperty* item, int index)
    {
        ASSERT_TRUE(List().EditItem(item));
        QComboBox* combo = item->Combo();
        ASSERT_NE(combo, nullptr);
        // Setting the index from code does not make a combo box send activated, which Qt keeps for
        // the user's choice, so the signal is emitted by hand.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    int Count(const HubRecorder& hub, int code)
    {
        // Counts what the recorder has received since it was made or last cleared, so a test
        // creates or clears it just before the edit it checks.
        const std::vector<int> codes = hub.Codes();
        return int(std::count(codes.begin(), codes.end(), code));
    }

    // The settings and tables the set keeps.
    MeasurementContext m_context;
    // The window and the context are declared before the set, which is given their addresses, so
    // they are destroyed after it.
    QWidget m_window;
    LayerSet m_set;
    CLayer* m_layer = nullptr;
    // Held by pointer so that it can be destroyed ahead of the set, and so that a test can drop it
    // to work with a pane made elsewhere.
    std::unique_ptr<CPropertyPane> m_pane;
};

TEST_F(PropertyPaneTest, OneRectangleFillsTheGroupsAndOtherSelectionsLeaveThemEmpty)
{
    Rect* rect = AddRect();
    Select({rect});
    EXPECT_EQ(List().ShownObject(), rect);
    const QStringList appearance = Names(CPropertyList::kAppearance);
    for (const char* key : {"ids_name", "ids_labeltype", "ids_linewidth", "ids_linecolor", "ids_linestyle",
                            "ids_fill", "ids_fillcolor"})
        EXPECT_TRUE(appearance.contains(PropertyPaneText(key))) << key;
    EXPECT_GT(Group(CPropertyList::kGeometry)->GetSubItemsCount(), 0);
    const QStringList points = Names(CPropertyList::kCoordinates);
    // Two corners with an X and a Y each make four items, so items 0 and 2 are the two X values.
    ASSERT_EQ(points.size(), 4);
    EXPECT_TRUE(points[0].endsWith(QStringLiteral(".X")));
    EXPECT_TRUE(points[1].endsWith(QStringLiteral(".Y")));
    // The start point comes first: a rectangle starts at its second corner.
    EXPECT_EQ(Group(CPropertyList::kCoordinates)->GetSubItem(0)->GetValue(), QVariant(40));
    EXPECT_EQ(Group(CPropertyList::kCoordinates)->GetSubItem(2)->GetValue(), QVariant(10));
    // The item's data joins a family with the index of the point, not of the item: the third item
    // is the X of the second point and carries index 1.
    EXPECT_EQ(Group(CPropertyList::kCoordinates)->GetSubItem(0)->GetData(), CPropertyList::kCoordinateFamily);
    EXPECT_EQ(Group(CPropertyList::kCoordinates)->GetSubItem(2)->GetData(), CPropertyList::kCoordinateFamily | 1);

    auto expectEmpty = [this](const char* what) {
        // The four groups are appearance, geometry, intensity and coordinates, and the groups
        // themselves stay in the grid when they have no items.
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(Group(g)->GetSubItemsCount(), 0) << what << " group " << g;
    };
    Select({});
    expectEmpty("nothing");
    EXPECT_EQ(List().ShownObject(), nullptr);

    // An untyped group of three, all selected.
    Rect* b = AddRect({50, 10, 60, 20});
    Rect* c = AddRect({70, 10, 80, 20});
    // The null type makes the group untyped. Three selected objects are then neither a single
    // object, nor a pair, nor a typed group, so nothing is shown.
    m_layer->groups.push_back(ShapeGroup{nullptr, true, {rect, b, c}, QString(), {}});
    Select({rect, b, c});
    expectEmpty("untyped three");
    EXPECT_EQ(List().ShownFirst(), nullptr);
}

// Which view appears depends on how much of the group is selected: two members count as a pair
// even though they belong to a typed group, and only the full membership shows the group.
TEST_F(PropertyPaneTest, PairsAndWholeTypedGroups)
{
    Rect* a = AddRect();
    Rect* b = AddRect({50, 10, 60, 20});
    Rect* c = AddRect({70, 10, 80, 20});
    static const char kType[] = "cell";
    m_layer->groups.push_back(ShapeGroup{kType, true, {a, b, c}, QStringLiteral("Cells"), {}});

    // Two of the three: the pair, not the group.
    Select({b, a});
    // The pair keeps the order of selection, not the order in the layer or the group: b was
    // selected first.
    EXPECT_FALSE(List().IsGroupShown());
    EXPECT_EQ(List().ShownFirst(), b);
    EXPECT_EQ(List().ShownSecond(), a);

    // All three: the group with its name.
    Select({a, b, c});
    EXPECT_TRUE(List().IsGroupShown());
    EXPECT_EQ(List().ShownFirst(), nullptr);
    EXPECT_EQ(Names(CPropertyList::kAppearance), QStringList{PropertyPaneText("ids_name")});
    // Shown shortened, as object names are.
    EXPECT_EQ(Group(CPropertyList::kAppearance)->GetSubItem(0)->GetValue().toString(), QStringLiteral("C..."));

    // Renaming the shown group renames the layer's group with the same members.
    HubRecorder hub;
    QString offered;
    // Prepared before the button is clicked, since the click brings up the dialog that this
    // answers.
    AnswerNextDialog([&offered](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>(QString::number(CLayerNameDlg::kEditId));
        offered = edit->text();
        edit->setText(QStringLiteral("Nuclei"));
    });
    List().EditItem(Group(CPropertyList::kAppearance)->GetSubItem(0));
    ASSERT_NE(Group(CPropertyList::kAppearance)->GetSubItem(0)->Button(), nullptr);
    Group(CPropertyList::kAppearance)->GetSubItem(0)->Button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_layer->groups.front().name, QStringLiteral("Nuclei"), 10000);
    // The dialog offers the stored name and not the shortened one from the grid. If it offered
    // "C...", accepting it unchanged would overwrite the real name.
    EXPECT_EQ(offered, QStringLiteral("Cells"));
    EXPECT_EQ(Count(hub, MC_LABELS), 1);
    EXPECT_EQ(List().ShownGroup().name, QStringLiteral("Nuclei"));
}

TEST_F(PropertyPaneTest, AWholeTypedGroupListsItsScriptRows)
{
    // The table is allocated here and given back through DeleteMeatypeList at the end, after the
    // selection has been emptied.
    m_context.tables.MeatypeTable = new std::list<Meatype>{{"gap", QStringLiteral("Gap"), {6, 6}}};
    std::list<Luaobj> scripts(2);
    // The script returns the number of objects it is given, so a group of two shows as 2.00.
    scripts.front().code = "function main(objects, info) return #objects end";
    // The column decides the row's title: column 5 appears under the text of ids_sheet5. Both
    // scripts use it, so a wrongly included second script would show up as a second row.
    scripts.front().column = 5;
    // This kind marks a script for whole groups; the measurement type set below ties it to groups
    // of that type.
    scripts.front().objectKind = 42;
    scripts.front().measurementType = &m_context.tables.MeatypeTable->front();
    scripts.back().column = 5;
    scripts.back().objectKind = 6; // for single rectangles, not for the group
    m_context.tables.LuaobjTable = &scripts;
    Rect* a = AddRect();
    Rect* b = AddRect({50, 10, 60, 20});
    // The group's type points into the table's own entry, so group and table refer to the same
    // text.
    m_layer->groups.push_back(ShapeGroup{m_context.tables.MeatypeTable->front().guid.c_str(), true, {a, b}, QString(), {}});

    Select({a, b});
    ASSERT_TRUE(List().IsGroupShown());
    EXPECT_EQ(Names(CPropertyList::kGeometry), QStringList{PropertyPaneText("ids_sheet5")});
    EXPECT_EQ(Group(CPropertyList::kGeometry)->GetSubItem(0)->GetValue().toString(), QStringLiteral("2.00"));

    // The scripts are a local list, so the context has to let go of it before the test returns.
    m_context.tables.LuaobjTable = nullptr;
    Select({});
    // The exchange clears the context's pointer before the list is deleted, so the context does
    // not point at a deleted table during the call.
    DeleteMeatypeList(std::exchange(m_context.tables.MeatypeTable, nullptr));
}

TEST_F(PropertyPaneTest, ThePairViewShowsTheValuesBetweenTwoObjectsAndFollowsThem)
{
    // The expected texts below have two decimals, so the setting is fixed here instead of relying
    // on what it was.
    MeasureOptions().decimals = 2;
    Rect* large = AddRect({0, 0, 8, 5});
    Rect* small = AddRect({20, 0, 25, 2});
    Select({large, small});
    const auto values = [this] {
        QStringList out;
        for (int i = 0; i < Group(CPropertyList::kGeometry)->GetSubItemsCount(); ++i)
            out << Group(CPropertyList::kGeometry)->GetSubItem(i)->GetValue().toString();
        return out;
    };
    EXPECT_EQ(Names(CPropertyList::kGeometry), (QStringList{PropertyPaneText("ids_sheet9"), PropertyPaneText("ids_sheet4") + ".1",
                                                            PropertyPaneText("ids_sheet4") + ".2", PropertyPaneText("ids_avg"),
                                                            PropertyPaneText("ids_ratio")}));
    // The centres are (4, 2.5) and (22.5, 1), so the distance is the root of 18.5² + 1.5² = 344.5,
    // or 18.56. The areas are 8 x 5 = 40 and 5 x 2 = 10, with an average of 25 and a ratio of 4.
    EXPECT_EQ(values(), (QStringList{"18.56", "40.00", "10.00", "25.00", "4.00"}));

    // Moving the second object refreshes the shown rows.
    small->bounds = {20, 0, 30, 2};
    // Writing the bounds tells no one; this call discards the old results and brings the refresh.
    // The rectangle is now 10 x 2, hence the area of 20 below.
    small->InvalidateResults(false, true);
    // value() gives an empty string for a missing row, so too short a list fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(values().value(2), "20.00");

    // A text has no values with anything.
    auto* text = new ::Text(ShapeRect{0, 0, 30, 10});
    text->finished = true;
    m_layer->AddShape(text);
    Select({text, static_cast<Shape*>(large)});
    EXPECT_EQ(Group(CPropertyList::kGeometry)->GetSubItemsCount(), 0);
}

TEST_F(PropertyPaneTest, TypedValuesAreClampedShownBackAndAppliedOnce)
{
    Rect* rect = AddRect();
    // Starts from a width other than the clamped result, so that the edit is a real change.
    rect->logpen.width = QPoint(1, 0);
    Select({rect});
    HubRecorder hub;
    CMFCPropertyGridProperty* width = Item(CPropertyList::kAppearance, PropertyPaneText("ids_linewidth"));
    Type(width, QStringLiteral("12"));
    // 12 lies above the upper limit of 8. The item must show the 8 that was applied, not the 12
    // that was typed.
    EXPECT_EQ(width->GetValue(), QVariant(8));
    EXPECT_EQ(rect->logpen.width.x(), 8);
    EXPECT_EQ(Count(hub, MC_PROPERTY), 1);

    hub.Clear();
    Type(width, QStringLiteral("8"));
    // Typing the value the object already has is no change and must not notify anyone.
    EXPECT_EQ(Count(hub, MC_PROPERTY), 0);

    // A corner's X beyond the image's right edge: the edge, shown and applied.
    CMFCPropertyGridProperty* x = Group(CPropertyList::kCoordinates)->GetSubItem(0);
    // Item 0 is the X of the start point, which for this rectangle is its right edge, so the edit
    // lands in bounds.right.
    Type(x, QStringLiteral("500"));
    EXPECT_EQ(x->GetValue(), QVariant(100));
    EXPECT_EQ(rect->bounds.right, 100);
}

TEST_F(PropertyPaneTest, TheFrameMakesThePaneWithItsLookAndForgetsItWhenItGoes)
{
    // The fixture's own pane goes first, so that the final check for a registered pane concerns
    // only the frame's.
    m_pane.reset();
    MeasurementContext context;
    auto frame = std::make_unique<QMainWindow>();
    MeasurementPanes panes(frame.get(), context, nullptr, 200, false, nullptr);
    auto* pane = qobject_cast<CPropertyPane*>(panes.Properties());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->objectName(), QStringLiteral("pane535"));
    EXPECT_EQ(pane->windowTitle(), PropertyPaneText("ids_measurement"));
    EXPECT_EQ(pane->List()->objectName(), QStringLiteral("1"));
    EXPECT_EQ(pane->List()->TrueLabel(), PropertyPaneText("ids_true"));
    EXPECT_TRUE(pane->List()->isHeaderHidden());
    QStringList groups;
    for (int g = 0; g < pane->List()->GetPropertyCount(); ++g)
        groups << pane->List()->Group(g)->GetName();
    EXPECT_EQ(groups, (QStringList{PropertyPaneText("ids_appearance"), PropertyPaneText("ids_geometry"), PropertyPaneText("ids_intensity"),
                                   PropertyPaneText("ids_coordinates")}));

    // The arguments are the text, the background and the group background, in that order. Three
    // different colours are used so that a mix-up would show; the description text takes the
    // first.
    panes.SetColors(RGB(250, 250, 250), RGB(30, 30, 30), RGB(0, 0, 0));
    EXPECT_EQ(pane->List()->BackgroundColor(), QColor(30, 30, 30));
    EXPECT_EQ(pane->List()->TextColor(), QColor(250, 250, 250));
    EXPECT_EQ(pane->List()->GroupBackgroundColor(), QColor(0, 0, 0));
    EXPECT_EQ(pane->List()->CustomColors().descriptionText, QColor(250, 250, 250));

    // The frame takes the pane with it while the panes object lives on, so that object must then
    // return null and not a pointer to a deleted pane.
    frame.reset();
    EXPECT_EQ(panes.Properties(), nullptr);
    EXPECT_EQ(RegisteredPropertyPane(), nullptr);
}

TEST_F(PropertyPaneTest, TheMarginShowsTheBarAndARightClickOutsideTheGridOpensThePaneMenu)
{
    QWidget* body = m_pane->widget();
    QWidget* grid = m_pane->List();
    // The grid leaves a margin one pixel wide on every side; that strip is all of the body that
    // can be painted or clicked.
    ASSERT_EQ(grid->geometry(), body->rect().adjusted(1, 1, -1, -1));
    const QImage image = body->grab().toImage();
    const QColor face = InstalledVisualManager().Colors().face;
    // Both points sampled below, the top left corner and the middle of the right edge, lie in that
    // margin.
    EXPECT_EQ(image.pixelColor(0, 0), face);
    EXPECT_EQ(image.pixelColor(body->width() - 1, body->height() / 2), face);

    // Into the grid: the grid takes the focus and no menu opens.
    QApplication::setActiveWindow(m_pane.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pane.get()));
    // The focus is taken away beforehand, so that finding it on the grid later proves that the
    // right click put it there.
    grid->clearFocus();
    ASSERT_FALSE(grid->hasFocus());
    QContextMenuEvent inside(QContextMenuEvent::Mouse, QPoint(20, 20), m_pane->List()->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(m_pane->List()->viewport(), &inside);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(grid->hasFocus());

    // Onto the margin: the pane menu.
    QContextMenuEvent margin(QContextMenuEvent::Mouse, QPoint(0, 40), body->mapToGlobal(QPoint(0, 40)));
    QApplication::sendEvent(body, &margin);
    // The checks run after sendEvent has returned, so the menu has to open without blocking in an
    // event loop of its own.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    EXPECT_TRUE(items.contains(QStringLiteral("&Hide"))) << items.join(QLatin1Char('|')).toStdString();
    menu->close();

    // Focus given to the pane goes to the grid.
    grid->clearFocus();
    m_pane->setFocus();
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(PropertyPaneTest, TheAutomaticColourStoresTheItemsAutomaticColour)
{
    Rect* rect = AddRect();
    // A colour that differs from the automatic one, as asserted below, so that the final
    // comparison cannot pass without the click.
    rect->logpen.color = RGB(1, 2, 3);
    Select({rect});
    auto* colour = dynamic_cast<CMFCPropertyGridColorProperty*>(Item(CPropertyList::kAppearance, PropertyPaneText("ids_linecolor")));
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(colour->AutomaticColor(), RGB(1, 2, 3));
    EXPECT_EQ(colour->AutomaticText(), PropertyPaneText("ids_default"));
    EXPECT_EQ(colour->OtherText(), PropertyPaneText("ids_colorbuttonother"));
    ASSERT_TRUE(List().EditItem(colour));
    ASSERT_NE(colour->Button(), nullptr);
    colour->Button()->click();
    ASSERT_NE(colour->Popup(), nullptr);
    colour->Popup()->Bar()->AutomaticButton()->click();
    EXPECT_EQ(rect->logpen.color, colour->AutomaticColor());
    // The popup closes itself once a colour is applied.
    QTRY_VERIFY_WITH_TIMEOUT(colour->Popup() == nullptr, 10000);
}

TEST_F(PropertyPaneTest, TickingLabelItemsShowsThemInTheLabel)
{
    Rect* rect = AddRect();
    rect->labelMix = 0;
    Select({rect});
    auto* label = dynamic_cast<CMFCPropertyGridPropertyLabel*>(Item(CPropertyList::kAppearance, PropertyPaneText("ids_labeltype")));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->FormatProperty(), PropertyPaneText("ids_none"));
    ASSERT_TRUE(List().EditItem(label));
    auto* combo = qobject_cast<CCheckComboBox*>(label->Combo());
    ASSERT_NE(combo, nullptr);
    // A position in the list is not the number of a label item: option 1 is item 9 and option 2 is
    // item 3. The two asserts pin this down before the ticks below depend on it.
    const int area = label->GetOption(1) == LabelItemTitle(9) ? 1 : -1;
    ASSERT_EQ(area, 1);
    ASSERT_EQ(label->GetOption(2), LabelItemTitle(3));
    combo->SetChecked(1, true);
    // The tick is set from code, so the signal that a user's tick would bring is sent by hand,
    // once for each entry.
    emit combo->selEndOk(1);
    combo->SetChecked(2, true);
    emit combo->selEndOk(2);
    // The mix has one bit for each item number, not for each list position: items 9 and 3 give 512
    // + 8 = 520.
    EXPECT_EQ(rect->labelMix, (std::uint64_t(1) << 9) | (std::uint64_t(1) << 3));
    // The text follows the order of the list, so item 9 comes before item 3 although its number is
    // higher.
    EXPECT_EQ(label->FormatProperty(), LabelItemTitle(9) + QStringLiteral("; ") + LabelItemTitle(3));
    QString shown;
    ASSERT_TRUE(BuildLabelText(*rect, shown));
    // Each item takes a line of its own in the drawn label, so two items leave one line break
    // between them.
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 1) << shown.toStdString();
}

TEST_F(PropertyPaneTest, TheNameDialogRenamesTheObject)
{
    MeasurementContext context;
    // A measurement list beside the pane, made before the rename, to check that the new name
    // arrives there too and not only in the grid.
    CMeasurementPane sheet(context);
    Rect* rect = AddRect();
    Select({rect});
    HubRecorder hub;
    QString title;
    AnswerNextDialog([&title](QDialog* d) {
        title = d->windowTitle();
        d->findChild<QLineEdit*>(QString::number(CLayerNameDlg::kEditId))->setText(QStringLiteral("Cell A"));
    });
    CMFCPropertyGridProperty* name = Item(CPropertyList::kAppearance, PropertyPaneText("ids_name"));
    ASSERT_TRUE(List().EditItem(name));
    name->Button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(rect->name, QStringLiteral("Cell A"), 10000);
    EXPECT_EQ(title, PropertyPaneText("ids_name"));
    EXPECT_EQ(Count(hub, MC_LABELS), 1);
    QStringList cells;
    for (int row = 0; row < sheet.List()->RowCount(); ++row)
        for (int column = 0; column < 4; ++column)
            cells << sheet.List()->CellText(row, column);
    EXPECT_TRUE(cells.contains(QStringLiteral("Cell A"))) << cells.join(QLatin1Char('|')).toStdString();
    // The item is looked up again, so the check does not depend on the old one having survived the
    // refresh.
    EXPECT_EQ(Item(CPropertyList::kAppearance, PropertyPaneText("ids_name"))->GetValue().toString(), QStringLiteral("C..."));
}

TEST_F(PropertyPaneTest, APointListShowsOneNumberedVertex)
{
    // The first and the last vertex share the X of 10, so the test can tell later whether an edit
    // went to the right one.
    Poly* polygon = AddPoly(PolyType::Polygon, {{10, 10}, {50, 10}, {50, 40}, {10, 40}});
    Select({polygon});
    ASSERT_EQ(Names(CPropertyList::kCoordinates), (QStringList{PropertyPaneText("ids_lnum"), QStringLiteral("X"), QStringLiteral("Y")}));
    CMFCPropertyGridProperty* number = Group(CPropertyList::kCoordinates)->GetSubItem(0);
    CMFCPropertyGridProperty* x = Group(CPropertyList::kCoordinates)->GetSubItem(1);
    CMFCPropertyGridProperty* y = Group(CPropertyList::kCoordinates)->GetSubItem(2);
    EXPECT_EQ(number->GetValue(), QVariant(1));
    EXPECT_EQ(x->GetValue(), QVariant(10));

    // Numbers start at 1 and are clamped to the vertex count: 0 becomes 1, and with four vertices
    // 9 becomes 4. Number 4 is vertices[3], at (10, 40).
    Type(number, QStringLiteral("0"));
    EXPECT_EQ(number->GetValue(), QVariant(1));
    Type(number, QStringLiteral("9"));
    EXPECT_EQ(number->GetValue(), QVariant(4));
    EXPECT_EQ(x->GetValue(), QVariant(10));
    EXPECT_EQ(y->GetValue(), QVariant(40));

    // The X and Y items belong to whichever vertex the number selects, so this changes vertices[3]
    // and leaves vertices[0] at its X of 10.
    Type(x, QStringLiteral("20"));
    EXPECT_EQ(polygon->vertices[3], QPoint(20, 40));
    EXPECT_EQ(polygon->vertices[0], QPoint(10, 10));
}

// Adds a selected line of 12 segments, more than the list shows, and finds its segment list in the
// geometry group. Opening files and asking for their default application are replaced, so an
// export starts no program and a test can decide whether an application exists.
class SegmentListTest : public PropertyPaneTest
{
protected:
    void SetUp() override
    {
        PropertyPaneTest::SetUp();
        std::vector<QPoint> vertices;
        // Thirteen vertices make 12 segments. They zigzag from x = 5 to 5 + 7 x 12 = 89, inside
        // the image's width of 100.
        for (int i = 0; i < 13; ++i)
            vertices.emplace_back(5 + 7 * i, i % 2 == 0 ? 10 : 20);
        m_line = AddPoly(PolyType::LineMulti, vertices);
        Select({m_line});
        // Several items may be of this type; the first one found is kept.
        for (int i = 0; i < Group(CPropertyList::kGeometry)->GetSubItemsCount(); ++i)
            if (auto* list = dynamic_cast<CMFCPropertyGridPropertySegment*>(Group(CPropertyList::kGeometry)->GetSubItem(i)))
                m_list = m_list ? m_list : list;
        ASSERT_NE(m_list, nullptr);
        m_previousOpen = SetShellOpenHandler([this](const QString& path) {
            m_opened << path;
            return true;
        });
        // The lambda reads m_handler at each query, so a test can change the answer after SetUp.
        m_previousQuery = SetMimeDefaultQuery([this](const QString&) { return m_handler; });
    }
    void TearDown() override
    {
        // Both replacements capture this fixture, so they must be gone before it is destroyed. The
        // previous ones are put back for whatever runs next.
        SetShellOpenHandler(m_previousOpen);
        SetMimeDefaultQuery(m_previousQuery);
        PropertyPaneTest::TearDown();
    }
    QString Expected() const
    {
        QStringList values;
        // Covers all 12 segments, beyond the ten the list shows, because an export must not stop
        // at the ellipsis. The texts come from the line's own formatting.
        for (unsigned i = 0; i < 12; ++i) {
            QString text;
            m_line->FormatSegmentLengthAt(text, i);
            values << text;
        }
        return values.join(QLatin1Char(','));
    }

    Poly* m_line = nullptr;
    CMFCPropertyGridPropertySegment* m_list = nullptr;
    QStringList m_opened;
    QString m_handler = QStringLiteral("calc.desktop");
    ShellOpenHandler m_previousOpen;
    MimeDefaultQuery m_previousQuery;
};

TEST_F(SegmentListTest, TenValuesAnEllipsisAndTheExports)
{
    // Ten lengths at 0 to 9, the ellipsis at 10, and three exports: 11 to the clipboard, 12 to a
    // CSV file and 13 to a workbook, which makes 14.
    ASSERT_EQ(m_list->GetOptionCount(), 14);
    EXPECT_EQ(m_list->GetOption(10), QStringLiteral("..."));
    EXPECT_EQ(m_list->GetOption(11), PropertyPaneText("ids_expseglen0"));
    EXPECT_EQ(m_list->GetOption(13), PropertyPaneText("ids_expseglen2"));
    EXPECT_EQ(m_list->GetValue().toString(), m_list->GetOption(0));

    // A known text, so that a pick which must not export can be seen to have left the clipboard
    // alone.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Pick(m_list, 10);
    EXPECT_EQ(m_list->GetValue().toString(), m_list->GetOption(0));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    Pick(m_list, 11);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Expected());
    EXPECT_EQ(Expected().count(QLatin1Char(',')), 11);
    // The export entries are commands and not values, so the item goes back to showing the first
    // length.
    EXPECT_EQ(m_list->GetValue().toString(), m_list->GetOption(0));
}

TEST_F(SegmentListTest, TheCsvFileHoldsExactlyTheLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("segments.csv"));
    // The chooser stands in for the save dialog and returns the path at once, so nothing modal has
    // to be answered.
    List().SetCsvExportChooser([path] { return path; });
    Pick(m_list, 12);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is compared, so a heading or a line break at the end would fail.
    EXPECT_EQ(file.readAll(), Expected().toLocal8Bit());

    // A file that cannot be written says so and leaves nothing.
    MessageBoxRecorder boxes;
    const QString missing = dir.filePath(QStringLiteral("no/such/folder/segments.csv"));
    List().SetCsvExportChooser([missing] { return missing; });
    Pick(m_list, 12);
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST_F(SegmentListTest, ANameTypedWithoutExtensionAsksBeforeReplacingTheCsvFile)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("segments.csv"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    QString question;
    // The save dialog gets "segments"; the overwrite question is answered No, and
    // the dialog then cancelled.
    auto* poll = new QTimer;
    poll->setInterval(5);
    // Each tick acts on the dialog in front. First the save dialog gets its folder and name, then
    // the question is answered No, and once its text has been recorded the save dialog is
    // cancelled and the timer ends. The locals captured by reference are still alive, because Pick
    // waits for the dialog.
    QObject::connect(poll, &QTimer::timeout, [poll, &dir, &question] {
        QWidget* modal = QApplication::activeModalWidget();
        // Tested first because the question lies over the save dialog and is the active modal
        // widget while it is open.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            question = box->text();
            box->button(QMessageBox::No)->click();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        if (!question.isEmpty()) {
            poll->stop();
            poll->deleteLater();
            dialog->reject();
            return;
        }
        // Ticks come every 5 ms, so the mark keeps a later one from filling in and accepting the
        // dialog again before the question appears.
        if (dialog->property("answered").toBool())
            return;
        dialog->setProperty("answered", true);
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("segments"));
        // Accepting brings up the question, which waits in an event loop of its own. Queued, it
        // starts after this handler has returned, so the timer can fire again and answer it.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    poll->start();
    // No chooser is set in this test, so the real save dialog opens here.
    Pick(m_list, 12);
    EXPECT_TRUE(question.contains(QStringLiteral("segments.csv"))) << question.toStdString();
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

TEST_F(SegmentListTest, TheWorkbookHoldsTheValuesDownColumnA)
{
    Pick(m_list, 13);
    ASSERT_EQ(m_opened.size(), 1);
    XlsxReader reader;
    ASSERT_TRUE(reader.Open(m_opened.front()));
    QStringList values;
    // Worksheet rows count from 1, so the 12 lengths fill A1 to A12. A13 must then be empty, which
    // also rules out an ellipsis.
    for (int row = 1; row <= 12; ++row)
        values << reader.Cell(QStringLiteral("A%1").arg(row));
    EXPECT_EQ(values.join(QLatin1Char(',')), Expected());
    EXPECT_TRUE(reader.Cell(QStringLiteral("A13")).isEmpty());
    QFile::remove(m_opened.front());

    // No application for workbooks: the message says so and where the kept
    // workbook is, and nothing is opened.
    MessageBoxRecorder boxes;
    // An empty answer means that no application is registered for the file type.
    m_handler.clear();
    m_opened.clear();
    Pick(m_list, 13);
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(boxes.Texts().size(), 1);
    const QString said = boxes.Texts().front();
    EXPECT_TRUE(said.startsWith(PropertyPaneText("ids_noexcel") + QLatin1Char('\n'))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral(".xlsx"))) << said.toStdString();
}

TEST_F(PropertyPaneTest, RefreshesUpdateInPlaceAndTheHiddenPaneWaits)
{
    Rect* rect = AddRect();
    Select({rect});
    CMFCPropertyGridProperty* firstRow = Group(CPropertyList::kGeometry)->GetSubItem(0);
    CMFCPropertyGridProperty* x = Group(CPropertyList::kCoordinates)->GetSubItem(0);
    // The item is made current so that the test can see whether a refresh keeps the user's place;
    // a rebuild would replace the tree items.
    List().setCurrentItem(x->TreeItem());
    const QString before = firstRow->GetValue().toString();

    // A drag step: the same items take the new values.
    rect->bounds.right = 70;
    rect->InvalidateResults(false, true);
    // Comparing the pointers, not the names, is what shows that the items were kept and not made
    // anew.
    EXPECT_EQ(Group(CPropertyList::kGeometry)->GetSubItem(0), firstRow);
    EXPECT_EQ(Group(CPropertyList::kCoordinates)->GetSubItem(0), x);
    EXPECT_EQ(x->GetValue(), QVariant(70));
    EXPECT_EQ(List().currentItem(), x->TreeItem());

    // Hidden: a selection change waits; showing rebuilds from the selection.
    m_pane->hide();
    Rect* other = AddRect({50, 50, 60, 60});
    Select({other});
    // The hidden pane has dropped the old object's items but has not filled in the new one's.
    EXPECT_EQ(Group(CPropertyList::kAppearance)->GetSubItemsCount(), 0);
    m_pane->show();
    EXPECT_EQ(List().ShownObject(), other);
    EXPECT_GT(Group(CPropertyList::kAppearance)->GetSubItemsCount(), 0);
    (void)before;
}

TEST_F(PropertyPaneTest, IndicesPastTheDetailsAndUnknownIdsAreIgnored)
{
    Rect* rect = AddRect();
    Select({rect});
    HubRecorder hub;
    // Index 99 lies past any detail the rectangle reports, so in each of the three families the
    // edit must end without touching it or notifying anyone.
    for (DWORD family : {CPropertyList::kPropertyFamily, CPropertyList::kCoordinateFamily, CPropertyList::kResultFamily}) {
        // The item was never added to the grid; ApplyEdit has only its data to tell it what the
        // edit is for.
        CMFCPropertyGridProperty2 stray(QStringLiteral("stray"), QVariant(3), QString(), family | 99);
        List().ApplyEdit(&stray);
    }
    EXPECT_TRUE(hub.Codes().empty());
    EXPECT_TRUE(CPropertyList::PropertyName(36).isEmpty());
    EXPECT_EQ(CPropertyList::PropertyName(6), PropertyPaneText("ids_arrow") + QStringLiteral("1"));
    EXPECT_EQ(CPropertyList::PropertyName(18), PropertyPaneText("ids_fontsize") + QStringLiteral("(%)"));
}

// An object whose reported properties a test sets, and which records the flags of
// every request.
class ReportingShape : public TestShape
{
public:
    explicit ReportingShape(int type) : TestShape(ShapeKind::Line, {10, 10, 20, 20}, type) {}
    bool GetDetails(ShapeDetails* details, bool useCache) override
    {
        // Recorded before anything else, so a request counts whatever it asks for.
        requests.push_back(details->flags);
        if (details->WantsProperties()) {
            // The last two numbers are the limits, 1 and 8 here, that go with the value.
            details->AddProperty4(PropertyId::PenWidth, penWidth, 1, 8);
            if (withFill)
                details->AddProperty(PropertyId::Fill, 1);
            // The negative default leaves the alignment out altogether. The limits 0 to 2 match
            // the three alignments, and a test may set a value beyond them.
            if (align >= 0)
                details->AddProperty4(PropertyId::TextAlign, align, 0, 2);
        }
        return Shape::GetDetails(details, useCache);
    }
    int penWidth = 2;
    bool withFill = false;
    int align = -1;
    std::vector<int> requests;
};

TEST_F(PropertyPaneTest, APropertyChangeShowsNewValuesButNewIdsOnlyWithTheNextSelection)
{
    auto* shape = new ReportingShape(ShapeTypeId::LineLike);
    m_layer->AddShape(shape);
    Select({shape});
    ASSERT_EQ(Names(CPropertyList::kAppearance), QStringList{PropertyPaneText("ids_linewidth")});
    CMFCPropertyGridProperty* width = Group(CPropertyList::kAppearance)->GetSubItem(0);

    shape->penWidth = 5;
    shape->NotifyChange(MC_PROPERTY);
    EXPECT_EQ(Group(CPropertyList::kAppearance)->GetSubItem(0), width);
    EXPECT_EQ(width->GetValue(), QVariant(5));

    // The reported ids no longer match the items shown.
    shape->withFill = true;
    shape->penWidth = 6;
    shape->NotifyChange(MC_PROPERTY);
    EXPECT_EQ(Group(CPropertyList::kAppearance)->GetSubItemsCount(), 1);
    // The refresh is dropped as a whole: even the width, whose item exists, keeps 5 and does not
    // take the 6.
    EXPECT_EQ(width->GetValue(), QVariant(5));

    // The selection is emptied first, so that picking the same shape again counts as a new
    // selection and the items are rebuilt.
    Select({});
    Select({shape});
    EXPECT_EQ(Names(CPropertyList::kAppearance), (QStringList{PropertyPaneText("ids_linewidth"), PropertyPaneText("ids_fill")}));
}

TEST_F(PropertyPaneTest, AComboShowsItsValueClampedToTheBounds)
{
    auto* shape = new ReportingShape(ShapeTypeId::LineLike);
    shape->align = 5;
    m_layer->AddShape(shape);
    Select({shape});
    CMFCPropertyGridProperty* align = Item(CPropertyList::kAppearance, PropertyPaneText("ids_textalign"));
    ASSERT_NE(align, nullptr);
    // The reported 5 is clamped to the upper limit of 2, and option 2 of left, centre and right is
    // right.
    EXPECT_EQ(align->GetValue().toString(), PropertyPaneText("ids_textright"));
    EXPECT_EQ(align->GetOptionCount(), 3);
}

TEST_F(PropertyPaneTest, AUnitChangeRereadsAScaleBarsPropertiesAndOtherwiseTheRows)
{
    const struct
    {
        int type;
        int flags;
    } cases[] = {{ShapeTypeId::Scalebar, kDetailsProperties}, {ShapeTypeId::LineLike, kDetailsRows}};
    for (const auto& c : cases) {
        auto* shape = new ReportingShape(c.type);
        m_layer->AddShape(shape);
        Select({shape});
        // Selecting the shape has already made requests of its own, which must not be counted with
        // those of the unit change.
        shape->requests.clear();
        // No set is named, since the unit is not a matter of one set, and the pane must react all
        // the same.
        NotifyMeasurementChange(nullptr, MC_UNIT, nullptr);
        // Comparing the whole list demands exactly one request with exactly these flags, so a
        // scale bar's rows, or another shape's properties, must not be read as well.
        EXPECT_EQ(shape->requests, std::vector<int>{c.flags}) << c.type;
    }
}

} // namespace
