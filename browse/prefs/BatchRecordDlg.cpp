/*
 * Lets the user type two whole numbers, checks them and writes them to the profile store. The
 * constructor only builds the controls; OnInitDialog later sets the spin ranges and fills in the
 * values. OnApply reads both edits through ReadEdit and leaves the members and the stored settings
 * as they were unless both pass.
 */
#include "browse/prefs/BatchRecordDlg.h"

#include "libs/parlo/parlo.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "ui/SpinButtonCtrl.h"
#include "ui/Texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("BatchRecord");

QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    return edit;
}

// The buddy edit must exist already, which is why the constructor makes both edits before the
// spins.
CSpinButtonCtrl* MakeSpin(QWidget* parent, int id, QLineEdit* buddy)
{
    auto* spin = new CSpinButtonCtrl(parent);
    spin->setObjectName(QString::number(id));
    spin->SetBuddy(buddy);
    return spin;
}

} // namespace

CBatchRecordDlg::CBatchRecordDlg(unsigned number, unsigned interval, QWidget* parent)
    : CMFCPropertyPage(parent), m_number(number), m_interval(interval)
{
    setObjectName(QStringLiteral("IDD_BATCHRECORD"));
    m_numberEdit = MakeEdit(this, kNumberEditId);
    m_intervalEdit = MakeEdit(this, kIntervalEditId);
    m_numberSpin = MakeSpin(this, kNumberSpinId, m_numberEdit);
    m_intervalSpin = MakeSpin(this, kIntervalSpinId, m_intervalEdit);
    auto* numberLabel = new QLabel(QStringLiteral("Number of videos:"), this);
    numberLabel->setObjectName(QStringLiteral("numberLabel"));
    auto* intervalLabel = new QLabel(QStringLiteral("Time inteval (Second(s)):"), this);
    intervalLabel->setObjectName(QStringLiteral("intervalLabel"));

    auto* grid = new QGridLayout;
    grid->addWidget(numberLabel, 0, 0);
    grid->addWidget(m_numberEdit, 0, 1);
    grid->addWidget(m_numberSpin, 0, 2);
    grid->addWidget(intervalLabel, 1, 0);
    grid->addWidget(m_intervalEdit, 1, 1);
    grid->addWidget(m_intervalSpin, 1, 2);
    grid->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
}

void CBatchRecordDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_BATCHRECORD"));
    m_numberSpin->SetRange32(kMinNumber, kMaxNumber);
    m_intervalSpin->SetRange32(0, kMaxInterval);
    m_numberEdit->setText(QString::number(m_number));
    m_intervalEdit->setText(QString::number(m_interval));
    // Connected after the texts are set, so that filling the edits does not mark the page as
    // modified.
    for (QLineEdit* edit : {m_numberEdit, m_intervalEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { SetModified(); });
}

bool CBatchRecordDlg::ReadEdit(QLineEdit* edit, unsigned lower, unsigned upper, unsigned& value)
{
    const QString text = edit->text().trimmed();
    // Digits only, because toUInt alone would also take a leading plus sign. A digit string too
    // large for unsigned, such as 4294967296, makes toUInt clear ok and so counts as invalid, not
    // as out of range.
    bool ok = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    const unsigned read = ok ? text.toUInt(&ok, 10) : 0;
    // Both bounds are allowed values: for the number edit 2 and 10000 pass, while 1 reads well but
    // gives ids_outofrange.
    const char16_t* fault = !ok ? u"ids_integerinvalid" : (read < lower || read > upper) ? u"ids_outofrange" : nullptr;
    if (fault) {
        edit->setFocus();
        AfxMessageBox(Text(fault), MB_ICONINFORMATION);
        return false;
    }
    value = read;
    return true;
}

bool CBatchRecordDlg::OnApply()
{
    unsigned number = 0, interval = 0;
    // The || stops at the first bad edit, so the user sees one message at a time. Nothing is
    // stored before both pass, so a good number beside a bad interval changes neither setting.
    if (!ReadEdit(m_numberEdit, kMinNumber, kMaxNumber, number) || !ReadEdit(m_intervalEdit, 0, kMaxInterval, interval))
        return false;
    m_number = number;
    m_interval = interval;
    ProfileStore& profile = AppProfile();
    profile.WriteInt(kSection, QStringLiteral("Number"), int(number));
    profile.WriteInt(kSection, QStringLiteral("Inteval"), int(interval));
    return CMFCPropertyPage::OnApply();
}
