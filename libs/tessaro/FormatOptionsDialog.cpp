/*
 * Builds an options dialog from the field list of a format and turns its editors back into
 * options. The editors are kept in the same order as the fields, and filling and reading both pair
 * them by index. The options passed in stay unchanged as the base of the result; what the user
 * edits lives only in the widgets until Options is called.
 */
#include "libs/tessaro/FormatOptionsDialog.h"

#include "libs/tessaro/Tessaro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tessaro {

FormatOptionsDialog::FormatOptionsDialog(int format, const TessaroOptions& start, bool defaultsOnly, QWidget* parent)
    : QDialog(parent), m_format(format), m_start(start), m_fields(OptionFieldsOf(format))
{
    setObjectName(QStringLiteral("IDD_TESOPT"));
    const TessaroFmtInfo* info = Tessaro_GetFmtInfo(format);
    // An unknown format gives no info, and the title then has an empty name.
    setWindowTitle(tr("%1 Options").arg(info ? QString::fromLatin1(info->name) : QString()));

    auto* form = new QFormLayout;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const OptionField& field = m_fields[i];
        QWidget* editor = nullptr;
        switch (field.kind) {
        case OptionField::Kind::Number: {
            auto* spin = new QSpinBox(this);
            spin->setRange(field.minimum, field.maximum);
            editor = spin;
            break;
        }
        case OptionField::Kind::Choice: {
            auto* combo = new QComboBox(this);
            combo->addItems(field.choices);
            editor = combo;
            break;
        }
        case OptionField::Kind::Switch:
            editor = new QCheckBox(field.label, this);
            break;
        }
        // Every field after the first gets the second id. OptionFieldsOf returns at most two
        // fields, so the names stay distinct; a third would need its own id.
        editor->setObjectName(QString::number(i == 0 ? kFirstFieldId : kSecondFieldId));
        // A check box shows its own label, so the row's label stays empty.
        if (field.kind == OptionField::Kind::Switch)
            form->addRow(QString(), editor);
        else
            form->addRow(field.label, editor);
        m_editors.push_back(editor);
    }

    m_saveDefaults = new QCheckBox(tr("Save these settings as defaults"), this);
    m_saveDefaults->setObjectName(QString::number(kSaveDefaultsId));
    // When only defaults are being edited, the box is ticked and locked, so SaveAsDefaults returns
    // true.
    if (defaultsOnly) {
        m_saveDefaults->setChecked(true);
        m_saveDefaults->setEnabled(false);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QPushButton* defaults = buttons->addButton(tr("Defaults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QString::number(kDefaultsId));
    // This refills the editors and leaves the dialog open; nothing is taken over until the caller
    // reads Options.
    connect(defaults, &QPushButton::clicked, this, [this] { Show(BuiltInOptions(m_format)); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_saveDefaults);
    layout->addWidget(buttons);
    // Filling comes last because Show needs an editor for each field.
    Show(start);
}

// A value outside the field's range is replaced by the built-in default, itself clamped to the
// range. A JPEG quality of 0 is below the minimum of 1, so 90 is shown, while a stored 75 is shown
// as it is.
void FormatOptionsDialog::Show(const TessaroOptions& options)
{
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const OptionField& field = m_fields[i];
        const int value = ReadSlot(options, field.slot);
        const int fallback = ReadSlot(BuiltInOptions(m_format), field.slot);
        const bool valid = value >= field.minimum && value <= field.maximum;
        const int shown = valid ? value : std::clamp(fallback, field.minimum, field.maximum);
        if (auto* spin = qobject_cast<QSpinBox*>(m_editors[i]))
            spin->setValue(shown);
        else if (auto* combo = qobject_cast<QComboBox*>(m_editors[i]))
            combo->setCurrentIndex(shown);
        else if (auto* check = qobject_cast<QCheckBox*>(m_editors[i]))
            check->setChecked(shown != 0);
    }
}

// Starting from the original options keeps whatever has no editor, such as byte 3 for JPEG. Each
// field is written from its editor even if the user changed nothing, so a JPEG quality that came
// in as 0 goes out as 90.
TessaroOptions FormatOptionsDialog::Options() const
{
    TessaroOptions options = m_start;
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        int value = 0;
        if (auto* spin = qobject_cast<QSpinBox*>(m_editors[i]))
            value = spin->value();
        else if (auto* combo = qobject_cast<QComboBox*>(m_editors[i]))
            value = combo->currentIndex();
        else if (auto* check = qobject_cast<QCheckBox*>(m_editors[i]))
            value = check->isChecked() ? 1 : 0;
        WriteSlot(options, m_fields[i].slot, value);
    }
    return options;
}

bool FormatOptionsDialog::SaveAsDefaults() const
{
    return m_saveDefaults->isChecked();
}

} // namespace tessaro
