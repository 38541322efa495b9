// Edit fields that report Return (and, for the focus edit, leaving the field) to
// the window they sit in.

#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "ui/FocusEdit.h"
#include "ui/MFCEditWithReturn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A dialog with a default button and a group box, as the camera dialogs are built.
class RecordingDialog : public MessageReceiver<QDialog>
{
public:
    // Takes the id of every message handed to OnMessage, in order of arrival, so comparing the
    // whole list also rules out extra ones.
    std::vector<UINT> messages;
    QPushButton* ok = new QPushButton("OK", this);
    QGroupBox* group = new QGroupBox(this);
    // A QDialog clicks its default button when Return reaches it, so this count shows whether an
    // edit let the key through.
    int defaultClicks = 0;

    RecordingDialog()
    {
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++defaultClicks; });
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(group);
        layout->addWidget(ok);
        // The layout belongs to the group box; tests fetch it through group->layout() to add their
        // edit.
        new QVBoxLayout(group);
    }
    LRESULT OnMessage(Message& m) override
    {
        messages.push_back(m.id);
        return 0;
    }
};

// sendEvent delivers at once and needs no keyboard focus. A key event the widget ignores travels
// on to its parents, just as a real one would.
void PressReturn(QWidget* w, bool autoRepeat = false)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", autoRepeat);
    QApplication::sendEvent(w, &press);
}

TEST(FocusEdit, ReturnAndLeavingTheFieldEachPostTheCompleteMessage)
{
    RecordingDialog dialog;
    // The edit's parent is the group box, so its message has to find the dialog one level further
    // up.
    auto* edit = new CFocusEdit(dialog.group);
    dialog.group->layout()->addWidget(edit);
    dialog.show();

    PressReturn(edit);
    EXPECT_TRUE(dialog.messages.empty()); // posted, not sent
    QApplication::processEvents();
    EXPECT_EQ(dialog.messages, std::vector<UINT>{wm::FocusEditComplete});
    EXPECT_EQ(dialog.defaultClicks, 0); // Return did not reach the dialog

    // Sent by hand, so the result does not depend on whether the test window really has the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
    QApplication::processEvents();
    EXPECT_EQ(dialog.messages, (std::vector<UINT>{wm::FocusEditComplete, wm::FocusEditComplete}));

    QTest::keyClicks(edit, "12");
    QApplication::processEvents();
    EXPECT_EQ(edit->text(), "12");
    EXPECT_EQ(dialog.messages.size(), 2u);
}

TEST(MFCEditWithReturn, EveryReturnKeyDownSendsTheMessageOtherKeysEdit)
{
    // The id is chosen by whoever creates the edit and comes back unchanged.
    constexpr UINT kLowLevel = WM_USER + 101;
    RecordingDialog dialog;
    auto* edit = new CMFCEditWithReturn(kLowLevel, dialog.group);
    dialog.group->layout()->addWidget(edit);
    dialog.show();

    PressReturn(edit);
    EXPECT_EQ(dialog.messages, std::vector<UINT>{kLowLevel}); // sent at once
    PressReturn(edit, true);                                  // held down: auto-repeat
    EXPECT_EQ(dialog.messages, (std::vector<UINT>{kLowLevel, kLowLevel}));
    EXPECT_EQ(dialog.defaultClicks, 0);

    // Home and Delete leave "234"; End, Left and Backspace then remove the 3 before the 4, giving
    // "24".
    edit->setText("1234");
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), "24");
    EXPECT_EQ(dialog.messages.size(), 2u);
}

} // namespace
