/*
 * Builds the options dialog, fills it from the profile and the session, and on OK writes the
 * choices back. The constructor creates the controls and names them by id, which OnInitDialog
 * relies on to find the label for the LIKE help. OnOK compares each choice with the value in force
 * before replacing it, and from these comparisons picks at most one way to refresh the open
 * window.
 */
#include "database/DbOptionDlg.h"

#include "database/Db.h"
#include "database/DbFrame.h"
#include "database/DbSettings.h"
#include "libs/parlo/parlo.h"
#include "platform/ProfileStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kDb = QStringLiteral("Db");

} // namespace

CDbOptionDlg::CDbOptionDlg(DbSession& session, QWidget* parent) : CDialog(parent), m_session(session)
{
    setWindowTitle(QStringLiteral("Options"));
    auto* group = new QGroupBox(QStringLiteral("Search"), this);
    group->setObjectName(QStringLiteral("searchGroup"));
    m_normal = new QRadioButton(QStringLiteral("Normal mode, use * as the wildcard"), group);
    m_normal->setObjectName(ControlName(kNormalModeId));
    m_sql = new QRadioButton(QStringLiteral("SQL mode, use the SQL LIKE syntax"), group);
    m_sql->setObjectName(ControlName(kSqlModeId));
    auto* likeText = new QLabel(group);
    likeText->setObjectName(ControlName(kSqlLikeTextId));
    likeText->setWordWrap(true);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_normal);
    groupLayout->addWidget(m_sql);
    groupLayout->addWidget(likeText);

    m_decimals = new QComboBox(this);
    m_decimals->setObjectName(ControlName(kDecimalsId));
    // The index of an entry equals its number of decimals, so the index can be stored and restored
    // directly.
    for (int i = 0; i <= 6; ++i)
        m_decimals->addItem(QString::number(i));
    m_format = new QComboBox(this);
    m_format->setObjectName(ControlName(kFormatId));
    auto* form = new QFormLayout;
    auto* decimalLabel = new QLabel(QStringLiteral("Decimal places:"), this);
    decimalLabel->setObjectName(QStringLiteral("decimalLabel"));
    auto* formatLabel = new QLabel(QStringLiteral("Format:"), this);
    formatLabel->setObjectName(QStringLiteral("formatLabel"));
    form->addRow(decimalLabel, m_decimals);
    form->addRow(formatLabel, m_format);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancelButtons(&m_ok));
}

void CDbOptionDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_DBOPTION"));
    findChild<QLabel*>(ControlName(kSqlLikeTextId))->setText(parlo_string(QStringLiteral("ids_sqllike")));
    // Any value other than 0 selects SQL mode.
    const bool sqlMode = AppProfile().GetInt(kDb, QStringLiteral("Search"), 0) != 0;
    (sqlMode ? m_sql : m_normal)->setChecked(true);
    m_decimals->setCurrentIndex(DbDecimalPlaces());
    // The position in this table is the number stored as DateFormat, so reordering the entries
    // would change the meaning of stored settings.
    static const char* const formats[] = {"YYYY-MM-DD", "YYYY/MM/DD", "YY-MM-DD", "YY/MM/DD",
                                          "MM/DD/YYYY", "MM/DD/YY",   "YYYY.MM.DD", "YY.MM.DD"};
    for (const char* format : formats)
        m_format->addItem(QString::fromLatin1(format));
    // Index 8 exists only in the profile and shows like index 7.
    m_format->setCurrentIndex(std::min(m_session.formats.dateFormat, 7));
}

void CDbOptionDlg::OnOK()
{
    // A combo box without a selection gives -1, which becomes the first format.
    const int format = std::max(0, m_format->currentIndex());
    AppProfile().WriteInt(kDb, QStringLiteral("DateFormat"), format);

    const int decimals = std::clamp(m_decimals->currentIndex(), 0, 6);
    const bool decimalsChanged = decimals != DbDecimalPlaces();
    AppProfile().WriteInt(kDb, QStringLiteral("Decimal"), decimals);
    if (decimalsChanged)
        SetDbNumberFormat(m_session.formats, decimals);

    const int mode = m_normal->isChecked() ? 0 : 1;
    // The old mode has to be read before the next statement overwrites it, or no change would ever
    // be seen.
    const bool modeChanged = mode != AppProfile().GetInt(kDb, QStringLiteral("Search"), 0);
    AppProfile().WriteInt(kDb, QStringLiteral("Search"), mode);

    // An index of 8 left as it shows (like 7) is no change.
    const bool formatChanged = format != std::min(m_session.formats.dateFormat, 7);
    if (formatChanged)
        m_session.formats.dateFormat = format;

    if (m_session.frame) {
        // One refresh is enough, so the widest goes first. A new date format reconnects; otherwise
        // a new search mode clears a non-empty search text and runs the search again; otherwise
        // new decimals reload the current page.
        if (formatChanged) {
            ReconnectDb(m_session);
        } else if (m_session.db && m_session.db->IsOpen()) {
            if (modeChanged && !m_session.frame->FindText().isEmpty()) {
                m_session.frame->ClearFindText();
                m_session.frame->OnFind();
            } else if (decimalsChanged) {
                m_session.frame->GoToPage(m_session.frame->Page());
            }
        }
    }
    CDialog::OnOK();
}
