/*
 * Warns that the chosen format cannot keep the measurements and offers the ones that can. The list
 * is built when the dialog opens, from the library's format table and the size of the block.
 * Continue and Reselect end the dialog with different answers, while the check box saves its
 * setting at each click.
 */
#include "dialogs/SftDlg.h"

#include "core/OpenFilter.h"
#include "libs/parlo/parlo.h"
#include "libs/tessaro/Tessaro.h"
#include "platform/ProfileStore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One indented line per library format that can keep a block of that size.
QString FormatLines(std::uint32_t blockSize)
{
    QString lines;
    for (int format = 0; format < TESSARO_FORMAT_COUNT; ++format) {
        const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
        // Ids without an entry and formats that lack the measurement flag are left out.
        if (!info || !(info->flags & TESSARO_CARRIES_MEASUREMENTS))
            continue;
        // JPEG has a size limit of its own; a block of exactly the limit is still listed.
        if (format == TESSARO_FMT_JPEG && blockSize > TESSARO_JPEG_MEASUREMENT_LIMIT)
            continue;
        // Each line starts with its line break, so the list can be appended directly to the
        // label's sentence.
        lines += QStringLiteral("\n    %1 (%2)").arg(QLatin1StringView(info->description), LibraryFormatPatterns(format));
    }
    return lines;
}

} // namespace

CSftDlg::CSftDlg(std::uint32_t blockSize, QWidget* parent) : CDialog(parent), m_blockSize(blockSize)
{
    setWindowTitle(QStringLiteral("Measurements"));
    m_text = new QLabel(QStringLiteral("The chosen file format cannot keep the measurements. These formats can:"), this);
    m_text->setObjectName(ControlName(kTextId));
    m_dontRemind = new QCheckBox(QStringLiteral("Don't remind later."), this);
    m_dontRemind->setObjectName(ControlName(kDontRemindId));
    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = MakeOkCancelButtons(&ok);
    ok->setText(QStringLiteral("Continue"));
    m_reselect = buttons->addButton(QStringLiteral("Reselect"), QDialogButtonBox::ActionRole);
    m_reselect->setObjectName(ControlName(kReselectId));
    connect(m_reselect, &QPushButton::clicked, this, [this] { EndDialog(kReselect); });
    connect(m_dontRemind, &QCheckBox::clicked, this, &CSftDlg::OnDontRemindClicked);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_dontRemind);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CSftDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_SFT"));
    // Appended after parlo_dialog has run, so the lines follow whatever text that call leaves in
    // the label.
    m_text->setText(m_text->text() + FormatLines(m_blockSize));
}

void CSftDlg::OnDontRemindClicked()
{
    // The member starts true and the box unchecked, so flipping at each click keeps them opposite:
    // the first click stores 0, a second stores 1. The write is immediate, and Cancel does not
    // undo it.
    m_remind = !m_remind;
    AppProfile().WriteInt(QStringLiteral("Settings"), QStringLiteral("RemindSaveNotSft"), m_remind ? 1 : 0);
}
