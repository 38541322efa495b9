// The metadata page in both editions: its rows, the switches, the value editor, the
// keyword dialog, deleting a keyword, Apply and Cancel.

#include "core/BrandInfo.h"
#include "imagefiles/MetadataDefs.h"
#include "browse/prefs/EditDlg.h"
#include "browse/prefs/FitsAddDlg.h"
#include "browse/prefs/MetadataPage.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `action` on the modal dialog that the next call opens (once).
void OnNextModal(std::function<void(QWidget*)> action)
{
    // The call that opens a dialog blocks in the dialog's own event loop, so the action is queued
    // beforehand and runs inside that loop. If no dialog opens, the timer fires at the next event
    // processing and does nothing. Actions that capture locals by reference need the timer to fire
    // while those locals still exist.
    QTimer::singleShot(0, [action = std::move(action)] {
        if (QWidget* modal = QApplication::activeModalWidget())
            action(modal);
    });
}

// The page works on the same MetadataDefs object that the tests inspect, so a change made through
// the page shows in m_defs at once, and a change made directly in m_defs needs RefillList before
// the rows match. m_defs is declared first and therefore outlives the page on destruction.
class MetadataPageTest : public testing::Test
{
protected:
    void Open(bool astronomy)
    {
        m_defs = std::make_unique<MetadataDefs>(astronomy ? MetadataFieldSet::All : MetadataFieldSet::Exif);
        m_page = std::make_unique<CMetadataPage>(*m_defs);
        // Called by hand because no property sheet hosts the page here. It fills the list, and
        // show() then makes the list able to take real clicks and keys.
        m_page->OnInitDialog();
        m_page->show();
    }
    void SetUp() override
    {
        // Loads the English texts. The tests compare with parlo_string and in one place with the
        // literal title "Metadata", which depends on the language.
        parlo_init(SourceDir() + "/res/parlo", "en");
        AppProfile().DeleteSection("Metadata");
    }
    void TearDown() override
    {
        // Harmless when a test has already destroyed the page itself.
        m_page.reset();
        AppProfile().DeleteSection("Metadata");
    }

    // Goes through the row's id, not its position, because the editions show different sets of
    // rows. BuiltInById gives null for a user row or the add row, hence the check before the key
    // is read. The result is -1 if the edition does not show the field.
    int RowOf(const char* key) const
    {
        for (int row = 0; row < m_page->List()->rowCount(); ++row)
            if (const MetadataField* f = m_defs->BuiltInById(m_page->RowId(row)); f && f->key == QLatin1String(key))
                return row;
        return -1;
    }
    // This is the last row, which is the add row only in the astronomy edition; the ordinary list
    // ends with a built-in field.
    int AddRow() const { return m_page->List()->rowCount() - 1; }
    int ValueColumn() const { return m_page->EnabledColumn() + 1; }

    void PressDelete()
    {
        // Events are processed afterwards so that work queued by the key press is finished before
        // the caller checks the result.
        QTest::keyClick(m_page->List(), Qt::Key_Delete);
        QApplication::processEvents();
    }

    std::unique_ptr<MetadataDefs> m_defs;
    std::unique_ptr<CMetadataPage> m_page;
    // Records the message boxes and answers them with Yes, so none waits for a user. Tests that
    // need another answer change it with SetAnswer.
    MessageBoxRecorder m_boxes{IDYES};
};

TEST_F(MetadataPageTest, ShowsTheRowsOfEachEdition)
{
    Open(false);
    EXPECT_EQ(m_page->List()->rowCount(), 13);
    EXPECT_EQ(m_page->List()->columnCount(), 4);
    EXPECT_NE(m_page->RowId(AddRow()), kMetadataAddRowId);
    // Row 3 is a built-in field, so Delete must neither ask nor remove anything.
    m_page->List()->selectRow(3);
    PressDelete();
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_page->List()->rowCount(), 13);
    // The text is read as a Qt property, which works without knowing the concrete widget class.
    EXPECT_EQ(m_page->findChild<QWidget*>(QString::number(CMetadataPage::kDescriptionId))->property("text").toString(),
              parlo_string("ids_metadescmicro"));

    // This is "A=1=int=1;" in UTF-16, ten characters or 20 bytes. The length is explicit because
    // the data contains zero bytes, and the literal is split before each 1 because \01 would be
    // read as a single octal escape.
    AppProfile().WriteBinary("Metadata", "save2", QByteArray("A\0=\0" "1\0=\0i\0n\0t\0=\0" "1\0;\0", 20));
    Open(true);
    ASSERT_EQ(m_defs->UserFields().size(), 1u);
    // The 61 built-in rows come first, then the one user field, then the add row. The user field
    // is therefore row 61 and has id 1.
    EXPECT_EQ(m_page->List()->rowCount(), 61 + 1 + 1);
    EXPECT_EQ(m_page->List()->columnCount(), 5);
    EXPECT_EQ(m_page->RowId(61), 1);
    EXPECT_EQ(m_page->RowId(AddRow()), kMetadataAddRowId);
    EXPECT_EQ(m_page->List()->horizontalHeaderItem(2)->text(), parlo_string("ids_en"));
    // Keeps the header comparison meaningful: it would also pass if both texts were empty.
    EXPECT_FALSE(parlo_string("ids_en").isEmpty());
    EXPECT_EQ(m_page->windowTitle(), "Metadata");
    QApplication::processEvents();
    m_page->List()->grab(); // every cell draws
}

TEST_F(MetadataPageTest, EditsValuesWithTheirChecks)
{
    Open(true);
    // An auto field opens nothing.
    bool opened = false;
    OnNextModal([&](QWidget* w) { opened = true, w->close(); });
    m_page->OnListDblClk(RowOf("model"), ValueColumn());
    // Lets the pending timer fire now, while `opened` is still in scope, and before the next
    // action is queued.
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_FALSE(m_page->IsModified());

    // The cases run in order on one store, so `stored` is the value after the case, not merely the
    // text typed. After " 12.5S " is accepted and trimmed, the two refused latitudes leave "12.5S"
    // in place. Accepted numbers keep their spelling: "35.0" does not become "35".
    struct Case
    {
        const char* key;
        QString text;
        const char* refusal; // null: accepted
        QString stored;
    } cases[] = {
        {"latitude", "95", "ids_outofrange", ""},
        {"latitude", " 12.5S ", nullptr, "12.5S"},
        {"latitude", "S12.5", "ids_inputv", "12.5S"},
        {"latitude", "12,5", "ids_inputv", "12.5S"},
        {"longitude", "-181", "ids_outofrange", ""},
        {"focal", "35mm", "ids_inputv", ""},
        {"focal", "35.0", nullptr, "35.0"},
        {"focal", "", nullptr, ""},
        {"observer", "Jane; Doe", nullptr, "Jane; Doe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.text.toStdString());
        m_boxes.Clear();
        bool focusedEdit = false;
        OnNextModal([&](QWidget* w) {
            auto* dlg = qobject_cast<CEditDlg*>(w);
            ASSERT_TRUE(dlg);
            dlg->Edit()->setText(c.text);
            dlg->accept();
            // A refused input leaves the dialog open after accept(). The focus has to be read
            // before reject(), and reject() is needed because the call that opened the dialog
            // would otherwise not return.
            if (dlg->isVisible()) {
                focusedEdit = dlg->focusWidget() == dlg->Edit();
                dlg->reject();
            }
        });
        m_page->OnListDblClk(RowOf(c.key), ValueColumn());
        if (c.refusal) {
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_EQ(m_boxes.Texts().first(), parlo_string(c.refusal));
            EXPECT_TRUE(m_boxes.Boxes()[0].type & MB_ICONSTOP);
            EXPECT_TRUE(focusedEdit);
        } else {
            EXPECT_TRUE(m_boxes.Boxes().empty());
        }
        // Checked for refused cases too: a refusal must not touch the stored value.
        EXPECT_EQ(m_defs->FindMetadataDef(c.key).value, c.stored);
    }
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(MetadataPageTest, AddsCheckedKeywordsBeforeTheAddRow)
{
    Open(true);
    ASSERT_TRUE(m_defs->AddUserFitsField("SITE", "hill", "str", true));
    // SITE was added behind the page's back, so the list has to be rebuilt before its row exists.
    m_page->RefillList();
    struct Case
    {
        QString name;
        // Item 2 is stored as "int", which the check after the loop confirms.
        int type; // combo item
        QString value;
        const char* refusal;
        // After a refusal the focus goes to the field at fault: the name for a bad or repeated
        // keyword, the value for text that does not suit the type.
        bool focusOnName;
    } cases[] = {
        {"FOCUS1", 2, "12a", "ids_inputv", false},
        {"TOOLONGNM", 0, "", "ids_inputv", true},
        {"DEC-2", 0, "", "ids_inputv", true},
        {"SITE", 0, "", "ids_fitssame", true},
        {"TEMP", 1, "1,5", "ids_inputv", false},
        {"OBJECT", 0, "M42", nullptr, false},
        {"FOCUS1", 2, "12", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        m_boxes.Clear();
        // Taken anew for each case, since an accepted keyword moves the add row down by one.
        const int rowsBefore = m_page->List()->rowCount();
        bool focused = false;
        OnNextModal([&](QWidget* w) {
            auto* dlg = qobject_cast<CFitsAddDlg*>(w);
            ASSERT_TRUE(dlg);
            EXPECT_EQ(dlg->TypeBox()->count(), 3);
            dlg->NameEdit()->setText(c.name);
            dlg->TypeBox()->setCurrentIndex(c.type);
            dlg->ValueEdit()->setText(c.value);
            dlg->accept();
            if (dlg->isVisible()) {
                focused = dlg->focusWidget() == (c.focusOnName ? dlg->NameEdit() : dlg->ValueEdit());
                dlg->reject();
            }
        });
        m_page->OnListDblClk(AddRow(), 4);
        if (c.refusal) {
            ASSERT_EQ(m_boxes.Texts(), QStringList{parlo_string(c.refusal)});
            EXPECT_TRUE(focused);
        } else {
            EXPECT_TRUE(m_boxes.Boxes().empty());
        }
        // OBJECT is the special case: the dialog closes without a message, but the store refuses
        // the keyword of a built-in field, so no row appears. The first FOCUS1 was refused for its
        // value, so the second one is not a duplicate.
        const bool added = !c.refusal && c.name != "OBJECT";
        EXPECT_EQ(m_page->List()->rowCount(), rowsBefore + (added ? 1 : 0));
    }
    // New fields go directly above the add row. SITE has id 1, so FOCUS1 gets id 2 and index 1.
    const int focusRow = AddRow() - 1;
    const int id = m_page->RowId(focusRow);
    ASSERT_EQ(id, 2);
    EXPECT_EQ(m_defs->UserFields()[1].name, "FOCUS1");
    EXPECT_EQ(m_defs->UserFields()[1].type, "int");
    EXPECT_EQ(m_defs->UserFields()[1].value, "12");
    EXPECT_TRUE(m_defs->UserFields()[1].enabled);
    EXPECT_TRUE(m_page->IsModified());

    // A user field's value is edited by its type.
    m_boxes.Clear();
    // Both attempts use one dialog: "x" is refused for an int field and leaves it open, then "13"
    // closes it. Exactly one message is therefore expected.
    OnNextModal([](QWidget* w) {
        auto* dlg = qobject_cast<CEditDlg*>(w);
        dlg->Edit()->setText("x");
        dlg->accept();
        dlg->Edit()->setText("13");
        dlg->accept();
    });
    m_page->OnListDblClk(focusRow, 3);
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_inputv")});
    EXPECT_EQ(m_defs->UserFields()[1].value, "13");
}

TEST_F(MetadataPageTest, TogglesOnlyInTheSwitchColumn)
{
    for (const bool astronomy : {false, true}) {
        SCOPED_TRACE(astronomy);
        Open(astronomy);
        const int row = RowOf("timestamp");
        // The default differs between the editions, off in the ordinary one and on in the other,
        // so the checks compare with this value and not with a fixed one.
        const bool before = m_defs->IsEnabled("timestamp");
        for (int column = 0; column < m_page->List()->columnCount(); ++column)
            if (column != m_page->EnabledColumn())
                m_page->OnListClick(row, column);
        EXPECT_EQ(m_defs->IsEnabled("timestamp"), before);
        EXPECT_FALSE(m_page->IsModified());
        const QRect cell = m_page->List()->visualRect(m_page->List()->model()->index(row, m_page->EnabledColumn()));
        // The row may lie outside the visible part of the list, where a click could not reach it.
        // The cell's rectangle for the click is computed after scrolling because it is relative to
        // the viewport.
        m_page->List()->scrollTo(m_page->List()->model()->index(row, m_page->EnabledColumn()));
        // A real click, unlike the direct OnListClick calls above, also proves that the list is
        // connected to the page.
        QTest::mouseClick(m_page->List()->viewport(), Qt::LeftButton, {},
                          m_page->List()->visualRect(m_page->List()->model()->index(row, m_page->EnabledColumn()))
                              .center());
        Q_UNUSED(cell);
        EXPECT_EQ(m_defs->IsEnabled("timestamp"), !before);
        EXPECT_TRUE(m_page->IsModified());
    }
}

TEST_F(MetadataPageTest, DeletesOneSelectedUserKeyword)
{
    Open(true);
    for (const char* name : {"K1", "K2", "K3"})
        ASSERT_TRUE(m_defs->AddUserFitsField(name, "", "str", true));
    // Rows 0 to 60 are built-in, K1 to K3 take rows 61 to 63, and the add row is 64.
    m_page->RefillList();
    QTableWidget* list = m_page->List();

    // Built-in row, add row, two rows: nothing.
    for (const std::vector<int>& rows : {std::vector<int>{5}, std::vector<int>{AddRow()}, std::vector<int>{62, 63}}) {
        // The Select flag below adds to the current selection, so rows of the previous round must
        // be dropped first. The last round selects K2 and K3 together.
        list->clearSelection();
        for (int row : rows)
            list->selectionModel()->select(list->model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        PressDelete();
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_defs->UserFields().size(), 3u);

    // Answering No must leave the field in place, yet the question has to appear once. Row 62 is
    // K2.
    m_boxes.SetAnswer(IDNO);
    list->selectRow(62);
    PressDelete();
    EXPECT_EQ(m_boxes.Texts(), QStringList{parlo_string("ids_deleteitem")});
    EXPECT_EQ(m_defs->UserFields().size(), 3u);

    m_boxes.SetAnswer(IDYES);
    list->selectRow(62);
    PressDelete();
    ASSERT_EQ(m_defs->UserFields().size(), 2u);
    EXPECT_EQ(m_defs->UserFields()[0].name, "K1");
    EXPECT_EQ(m_defs->UserFields()[1].name, "K3");
    EXPECT_EQ(list->rowCount(), 61 + 2 + 1);
    // With nothing selected after a deletion, pressing Delete again cannot remove the row that
    // moved up into the gap.
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(m_page->IsModified());
}

TEST_F(MetadataPageTest, ApplyStoresAndCancelKeepsTheMemory)
{
    Open(true);
    ASSERT_TRUE(m_defs->AddUserFitsField("FOCUS1", "a=b;c", "str", true));
    m_defs->SetMetadataValue(MetadataDefs::BuiltInId(7), QStringLiteral("x$y"));
    // Switches title off through the page, from its default of on.
    m_page->OnListClick(RowOf("title"), m_page->EnabledColumn());
    m_page->OnApply();
    EXPECT_FALSE(m_page->IsModified());
    {
        // A new object loads from the profile, so equal texts show that Apply wrote both the
        // values and the user fields, including those with separators in them.
        MetadataDefs stored(m_defs->FieldSet());
        EXPECT_EQ(stored.ValuesText(), m_defs->ValuesText());
        EXPECT_EQ(stored.UserFieldsText(), m_defs->UserFieldsText());
        EXPECT_FALSE(stored.IsEnabled("title"));
    }
    // Cancel: the sheet closes without Apply.
    m_page->OnListClick(RowOf("title"), m_page->EnabledColumn());
    // Destroying the page without OnApply neither saves nor undoes anything. The second click
    // switched title back on in m_defs, and that stays for the session, while the profile still
    // holds the applied state, off, which the next object reads.
    m_page.reset();
    EXPECT_TRUE(m_defs->IsEnabled("title"));
    MetadataDefs next(m_defs->FieldSet());
    EXPECT_FALSE(next.IsEnabled("title"));
}

} // namespace
