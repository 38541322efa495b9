// The format options dialogs.

#include "libs/tessaro/FormatOptionsDialog.h"
#include "libs/tessaro/Tessaro.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// Runs `act` on the dialog once it is shown.
template <class Act>
void WhenDialogShows(Act act)
{
    // tesopt_Dlg does not return until its dialog closes, so the action must be queued before that
    // call and then runs inside the dialog's own event loop. It is captured by value because this
    // function has returned by then. An action that left the dialog open would keep the test
    // waiting.
    QTimer::singleShot(0, [act] {
        // The dialog is found by its object name among the visible windows; if none matches when
        // the timer fires, the action does not run.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible() &&
                                                           dialog->objectName() == QLatin1String("IDD_TESOPT"))
                act(dialog);
    });
}

class OptionDialog : public testing::Test
{
protected:
    // Each test opens the store and closes it again, so values in memory do not pass from one test
    // to the next, though values written to the store do.
    void SetUp() override { ASSERT_TRUE(tesopt_init(QStringLiteral("Drovetta"), QStringLiteral("DialogTest"))); }
    void TearDown() override { tesopt_fini(); }
};

TEST_F(OptionDialog, EditingTheDefaultsStoresThem)
{
    WhenDialogShows([](QDialog* d) {
        auto* check = d->findChild<QCheckBox*>(QString::number(tessaro::FormatOptionsDialog::kSaveDefaultsId));
        // With 1 as the last argument of tesopt_Dlg the dialog edits the defaults themselves, so
        // the box for saving them is ticked and cannot be cleared.
        EXPECT_TRUE(check->isChecked());
        EXPECT_FALSE(check->isEnabled());
        d->findChild<QSpinBox*>(QString::number(tessaro::FormatOptionsDialog::kFirstFieldId))->setValue(75);
        d->accept();
    });
    EXPECT_EQ(tesopt_Dlg(TESSARO_FMT_JPEG, nullptr, 1).option, 75);
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_JPEG).option, 75);

    // The store outlives the session.
    tesopt_fini();
    // With the store closed the built-in 90 answers again; opening it under the same names brings
    // back 75, which shows that the value was written out.
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_JPEG).option, 90);
    ASSERT_TRUE(tesopt_init(QStringLiteral("Drovetta"), QStringLiteral("DialogTest")));
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_JPEG).option, 75);
}

TEST_F(OptionDialog, ChoosingForOneSaveKeepsTheDefaults)
{
    WhenDialogShows([](QDialog* d) {
        // With 0 as the last argument the box starts clear, and the choice goes to the caller
        // alone.
        EXPECT_FALSE(d->findChild<QCheckBox*>(QString::number(tessaro::FormatOptionsDialog::kSaveDefaultsId))->isChecked());
        d->findChild<QComboBox*>(QString::number(tessaro::FormatOptionsDialog::kFirstFieldId))->setCurrentIndex(2);
        d->accept();
    });
    // The position in the list is the option value: entry 2 comes back as 2 while the stored
    // default stays 0.
    EXPECT_EQ(tesopt_Dlg(TESSARO_FMT_TIFF, nullptr, 0).option, 2);
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_TIFF).option, 0);

    WhenDialogShows([](QDialog* d) {
        d->findChild<QComboBox*>(QString::number(tessaro::FormatOptionsDialog::kFirstFieldId))->setCurrentIndex(1);
        // Ticking the box makes the same call do both: it returns 1 and stores it as the new
        // default.
        d->findChild<QCheckBox*>(QString::number(tessaro::FormatOptionsDialog::kSaveDefaultsId))->setChecked(true);
        d->accept();
    });
    EXPECT_EQ(tesopt_Dlg(TESSARO_FMT_TIFF, nullptr, 0).option, 1);
    EXPECT_EQ(tesopt_get_default(TESSARO_FMT_TIFF).option, 1);
}

TEST_F(OptionDialog, CancelAndDefaultsButton)
{
    WhenDialogShows([](QDialog* d) {
        // The edit to 3 must be lost: rejecting the dialog returns the options it started with, 6
        // for PNG.
        d->findChild<QSpinBox*>(QString::number(tessaro::FormatOptionsDialog::kFirstFieldId))->setValue(3);
        d->reject();
    });
    EXPECT_EQ(tesopt_Dlg(TESSARO_FMT_PNG, nullptr, 0).option, 6) << "cancel gives the starting options";

    WhenDialogShows([](QDialog* d) {
        d->findChild<QSpinBox*>(QString::number(tessaro::FormatOptionsDialog::kFirstFieldId))->setValue(40);
        d->findChild<QCheckBox*>(QString::number(tessaro::FormatOptionsDialog::kSecondFieldId))->setChecked(true);
        // The button puts both fields back, the number from 40 to 90 and the check box to clear,
        // but leaves the dialog open, so accept is still needed to end the call.
        d->findChild<QPushButton*>(QString::number(tessaro::FormatOptionsDialog::kDefaultsId))->click();
        d->accept();
    });
    const TessaroOptions webp = tesopt_Dlg(TESSARO_FMT_WEBP, nullptr, 0);
    EXPECT_EQ(webp.option, 90);
    EXPECT_EQ(webp.byte3, 0);

    // A format without a dialog answers with its defaults at once.
    EXPECT_EQ(tesopt_Dlg(TESSARO_FMT_BMP, nullptr, 0), tesopt_get_default(TESSARO_FMT_BMP));
}

} // namespace
