/*
 * Edits the shape, size, offset, rotation and colour of the marker drawn over the video. A working
 * copy of the geometry is loaded when the page is built and fills the controls once the dialog is
 * initialised. Choosing a type shows just the fields that type uses and refills its sizes and
 * offsets from that copy. OnApply moves the controls back into the copy, stores it and then posts
 * a message to the main window.
 */
#include "camera/MarkerGeoPage.h"

#include "camera/OverlayRules.h"
#include "libs/parlo/parlo.h"
#include "platform/Messages.h"
#include "platform/PostedMessage.h"
#include "ui/ColorButton.h"
#include "ui/SpinButtonCtrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// What WM_USER+902 carries for the marker.
constexpr WPARAM kMarkerChanged = 1;
// Side of the square preview, used for both the label and the pixmap.
constexpr int kPreviewSize = 48;

QString Text(const char* key)
{
    return parlo_string(QString::fromLatin1(key));
}

// An edit read as the dialog manager reads it: a number or 0.
int SignedValue(const QLineEdit* edit)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : 0;
}

// Parses as unsigned and stores the same bits as signed; ShowType casts back to quint32 for
// display. Text that isn't a number, such as an empty edit or "-5", gives 0.
std::int32_t UnsignedValue(const QLineEdit* edit)
{
    bool ok = false;
    const uint value = edit->text().trimmed().toUInt(&ok);
    return ok ? std::int32_t(value) : 0;
}

} // namespace

// Switches the label, edit and spin button together. All three pointers must have been set by
// MakeField.
void CMarkerGeoPage::Field::Show(bool on) const
{
    for (QWidget* widget : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(spin)}) {
        widget->setVisible(on);
        widget->setEnabled(on);
    }
}

CMarkerGeoPage::CMarkerGeoPage(std::function<QWidget*()> mainFrame, QWidget* parent)
    : CMFCPropertyPage(parent), m_mainFrame(std::move(mainFrame))
{
    SetCaption(Text("ids_markergeo"));
    // Loaded here rather than in OnInitDialog, which relies on m_geo being filled when it sets the
    // controls.
    marker_get_geo(&m_geo);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* typeLabel = new QLabel(QStringLiteral("Marker:"), this);
    typeLabel->setObjectName(QStringLiteral("typeLabel"));
    m_type = new QComboBox(this);
    m_type->setObjectName(QStringLiteral("typeList"));
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setFixedSize(kPreviewSize, kPreviewSize);
    top->addWidget(typeLabel);
    top->addWidget(m_type, 1);
    top->addWidget(m_preview);
    layout->addLayout(top);

    auto* grid = new QGridLayout;
    int row = 0;
    const auto place = [&](const Field& field) {
        grid->addWidget(field.label, row, 0);
        grid->addWidget(field.edit, row, 1);
        grid->addWidget(field.spin, row, 2);
        ++row;
    };
    // Object names count from 1 while indexes count from 0: m_sizes[0] is "size1". The index is
    // also what MarkerSizeField::index refers to.
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "size" + QByteArray::number(i + 1);
        m_sizes[std::size_t(i)] = MakeField(name.constData(), 3, 1, 100);
        place(m_sizes[std::size_t(i)]);
    }
    // Three characters: the sign and two digits of the spin's -50..50.
    m_offsetX = MakeField("offsetX", 3, -50, 50);
    m_offsetY = MakeField("offsetY", 3, -50, 50);
    m_rotation = MakeField("rotation", 3, 0, 360);
    m_rotation.label->setText(QStringLiteral("Rotation (degrees):"));
    for (const Field* field : {&m_offsetX, &m_offsetY, &m_rotation})
        place(*field);
    layout->addLayout(grid);

    auto* bottom = new QHBoxLayout;
    m_scale = new QCheckBox(QStringLiteral("Show the graduated scale"), this);
    m_scale->setObjectName(QStringLiteral("scaleCheck"));
    auto* colorLabel = new QLabel(QStringLiteral("Color:"), this);
    colorLabel->setObjectName(QStringLiteral("colorLabel"));
    m_color = new CColorButton(kMarkerColor, this);
    m_color->setObjectName(QStringLiteral("colorButton"));
    bottom->addWidget(m_scale, 1);
    bottom->addWidget(colorLabel);
    bottom->addWidget(m_color);
    layout->addLayout(bottom);
    layout->addStretch();
}

// The page is parent to the widgets and deletes them; Field only holds pointers, so copies refer
// to the same controls. The caller still has to put them into a layout.
CMarkerGeoPage::Field CMarkerGeoPage::MakeField(const char* name, int maxLength, int lower, int upper)
{
    Field field;
    field.label = new QLabel(this);
    field.label->setObjectName(QString::fromLatin1(name) + QStringLiteral("Label"));
    field.edit = new QLineEdit(this);
    field.edit->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    field.edit->setMaxLength(maxLength);
    field.spin = new CSpinButtonCtrl(this);
    field.spin->SetBuddy(field.edit);
    field.spin->SetRange32(lower, upper);
    return field;
}

void CMarkerGeoPage::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_MARKERGEO"));
    for (const char* key : {"ids_marker", "ids_markercross", "ids_rect", "ids_markercircle", "ids_markercr",
                            "ids_markercc"})
        m_type->addItem(Text(key));
    // The list has six entries, 0 to 5, so a stored type outside them is pulled to the nearest
    // one.
    m_type->setCurrentIndex(std::clamp(m_geo.type, 0, 5));
    m_scale->setChecked((m_geo.flags & 1) != 0);
    // The default marker colour is shown as the button's automatic choice rather than as a picked
    // colour.
    m_color->SetColor(m_geo.colour == kMarkerColor ? ::kAutomaticColor : m_geo.colour);
    // The geometry keeps thousandths of a degree and the edit whole degrees: 90000 shows as 90.
    m_rotation.edit->setText(QString::number(m_geo.rotation / 1000));
    // Runs before the signals are connected, so this first filling doesn't mark the page as
    // modified.
    ShowType();

    connect(m_type, &QComboBox::currentIndexChanged, this, [this] {
        ShowType();
        SetModified();
    });
    const auto changed = [this] { SetModified(); };
    for (const Field* field : {&m_sizes[0], &m_sizes[1], &m_sizes[2], &m_sizes[3], &m_offsetX, &m_offsetY, &m_rotation})
        connect(field->edit, &QLineEdit::textChanged, this, changed);
    connect(m_scale, &QCheckBox::toggled, this, changed);
    connect(m_color, &QPushButton::clicked, this, changed);
    SetModified(false);
}

// Brings the page in line with the selected type. Sizes and offsets come from m_geo, which changes
// only in OnApply, so the edits show the last applied values.
void CMarkerGeoPage::ShowType()
{
    const int type = m_type->currentIndex();
    m_rotation.Show(MarkerHasRotation(type));

    // An icon id of 0 means no picture, and the preview is emptied.
    const int icon = MarkerIconId(type);
    m_preview->setPixmap(icon ? QIcon(QStringLiteral(":/icons/%1.svg").arg(icon)).pixmap(kPreviewSize, kPreviewSize)
                              : QPixmap());

    const std::vector<MarkerSizeField> used = MarkerSizeFields(type);
    for (int i = 0; i < 4; ++i) {
        const Field& field = m_sizes[std::size_t(i)];
        // Finds whether this type uses size i; if it doesn't, the field is cleared and hidden,
        // while m_geo keeps its number for types that do.
        const auto it = std::find_if(used.begin(), used.end(), [i](const MarkerSizeField& f) { return f.index == i; });
        if (it == used.end()) {
            field.edit->clear();
            field.Show(false);
            continue;
        }
        field.label->setText(Text(it->labelKey));
        field.edit->setText(QString::number(quint32(MarkerSize(m_geo, i))));
        field.Show(true);
    }

    // Type 0 has no marker to place, so the offsets are hidden and the colour button is disabled.
    const bool marker = type >= 1 && type <= 5;
    m_offsetX.Show(marker);
    m_offsetY.Show(marker);
    if (marker) {
        m_offsetX.label->setText(Text("ids_markerx"));
        m_offsetY.label->setText(Text("ids_markery"));
        m_offsetX.edit->setText(QString::number(m_geo.offsetX));
        m_offsetY.edit->setText(QString::number(m_geo.offsetY));
    } else {
        m_offsetX.edit->clear();
        m_offsetY.edit->clear();
    }
    m_color->setEnabled(marker);
}

bool CMarkerGeoPage::OnApply()
{
    // Before OnInitDialog the combo is empty and the edits are blank; applying them would
    // overwrite the stored geometry with type 0 and zeros.
    if (!IsInitialised())
        return true;
    m_geo.type = std::clamp(m_type->currentIndex(), 0, 5);
    // For type 0 the size and offset edits have been cleared and would read as 0. Skipping them
    // keeps the previous numbers for when a marker is chosen again.
    if (m_geo.type >= 1) {
        for (const MarkerSizeField& used : MarkerSizeFields(m_geo.type))
            MarkerSize(m_geo, used.index) = UnsignedValue(m_sizes[std::size_t(used.index)].edit);
        m_geo.offsetX = SignedValue(m_offsetX.edit);
        m_geo.offsetY = SignedValue(m_offsetY.edit);
    }
    m_geo.colour = m_color->EffectiveColor();
    // Back to thousandths of a degree: 45 becomes 45000. ShowType hides this edit for some types
    // but never clears it, so it can be read for every type.
    m_geo.rotation = SignedValue(m_rotation.edit) * 1000;
    m_geo.flags = m_scale->isChecked() ? 1 : 0;
    // Must precede the message, so that the new geometry is already in place when the main window
    // handles it.
    marker_set_geo(&m_geo);
    // The main window is looked up at the moment of applying; with no function or no window the
    // geometry is still stored, just not announced.
    if (QWidget* main = m_mainFrame ? m_mainFrame() : nullptr)
        PostMessage(main, wm::VideoOverlaySettings, kMarkerChanged);
    return CMFCPropertyPage::OnApply();
}
