/*
 * Builds the about box in two phases: the constructor creates and places the controls, and
 * OnInitDialog fills them from the brand values and hides the contact lines, the link or the
 * upgrade button where they don't apply. The text Ctrl+C copies is read back from the labels, not
 * from the brand, so it is complete only once OnInitDialog has run. That key is caught by an
 * application-wide event filter which OnInitDialog installs and the destructor removes. The brand
 * values and the updater belong to others and are used for as long as the dialog lives.
 */
#include "update/AboutDlg.h"

#include "core/BrandInfo.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "update/Updater.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTextDocumentFragment>

namespace {

// The box is laid out in dialog units of its template (288 x 125), one unit being
// 1.5 pixels across and 1.625 down at 96 dpi.
int Across(int units)
{
    // Multiplying before dividing keeps the half pixel of odd units until the end: 42 units give
    // 63 pixels at 96 dpi.
    return DpiScaleX(units * 3 / 2);
}

int Down(int units)
{
    // The division drops the fraction: a line height of 9 units is 117 / 8, so 14 pixels at 96
    // dpi.
    return DpiScaleY(units * 13 / 8);
}

// The brand gives a mark as a short code, compared exactly and with case; a code other than these
// two, or none, adds nothing to the name.
QString MarkText(const QString& mark)
{
    if (mark == u"r")
        return parlo_string(QStringLiteral("ids_rchar"));
    if (mark == u"tm")
        return parlo_string(QStringLiteral("ids_tmchar"));
    return QString();
}

QLabel* Line(QWidget* parent, int id, int top)
{
    auto* label = new QLabel(parent);
    // The id is kept only in the object name, and OnInitDialog and ClipboardText fetch the label
    // again by that id.
    label->setObjectName(CDialog::ControlName(id));
    label->setGeometry(Across(42), Down(top), Across(236), Down(9));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

void CopyTextToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

// The brand is held by reference, so one handed in must outlive the dialog; the updater is a plain
// pointer that is not deleted here and may be null.
CAboutDlg::CAboutDlg(QWidget* parent, const BrandInfo* brand, Updater* updater)
    : CDialog(parent), m_brand(brand ? *brand : Brand()), m_updater(updater)
{
    setWindowTitle(QStringLiteral("About Norvane"));
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(DpiScaleX(32), DpiScaleY(32)));
    icon->setGeometry(Across(11), Down(10), DpiScaleX(32), DpiScaleY(32));

    Line(this, kNameId, 10);
    Line(this, kVersionId, 22);
    Line(this, kBuildId, 34);
    Line(this, kCompatibleId, 46);
    Line(this, kCopyrightId, 58);
    Line(this, kTelephoneId, 70);
    Line(this, kEmailId, 82);

    m_link = new QLabel(this);
    m_link->setObjectName(ControlName(kLinkId));
    m_link->move(Across(42), Down(96));
    m_link->setTextFormat(Qt::RichText);
    m_link->setOpenExternalLinks(true);

    m_upgrade = new QPushButton(QStringLiteral("Software upgrade"), this);
    m_upgrade->setObjectName(ControlName(kUpgradeId));
    m_upgrade->setGeometry(Across(152), Down(104), Across(72), Down(14));
    connect(m_upgrade, &QPushButton::clicked, this, &CAboutDlg::OnUpgrade);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ControlName(IDOK));
    ok->setDefault(true);
    ok->setGeometry(Across(231), Down(104), Across(50), Down(14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(Across(288), Down(125));
}

CAboutDlg::~CAboutDlg()
{
    qApp->removeEventFilter(this);
}

QString CAboutDlg::BuildDate()
{
    // The compiler fills this in when it compiles this source file, so a build that reuses the old
    // object file keeps the earlier date; BuildTime behaves the same way.
    return QStringLiteral(__DATE__);
}

QString CAboutDlg::BuildTime()
{
    return QStringLiteral(__TIME__);
}

QString CAboutDlg::NameLine() const
{
    const BrandInfo& b = m_brand;
    if (!b.productDisplayName.isEmpty())
        return b.productDisplayName;
    // Avoids saying the maker twice: maker "Acme" with product "Acme Draw" gives "Acme Draw",
    // while product "Draw" gives "Acme Draw" through the line below. An empty maker name counts as
    // contained, so the product then stands alone without a leading space.
    if (b.productName.contains(b.makerName) || b.makerName.contains(b.productName))
        return b.productName + MarkText(b.productMark);
    return QStringLiteral("%1%2 %3%4").arg(b.makerName, MarkText(b.makerMark), b.productName, MarkText(b.productMark));
}

// Japanese puts the word for "about" after the name, other languages before it. The display name
// wins over the maker and product pair when the brand asks for both.
QString CAboutDlg::TitleText() const
{
    const BrandInfo& b = m_brand;
    const QString about = parlo_string(QStringLiteral("ids_about"));
    const bool japanese = parlo_current()->code == u"ja";
    if (b.showDisplayNameOnMainWindow && !b.productDisplayName.isEmpty())
        return japanese ? QStringLiteral("%1 %2").arg(b.productDisplayName, about)
                        : QStringLiteral("%1 %2").arg(about, b.productDisplayName);
    if (b.showMakerOnMainWindow)
        return japanese ? QStringLiteral("%1 %2 %3").arg(b.makerName, b.productName, about)
                        : QStringLiteral("%1 %2 %3").arg(about, b.makerName, b.productName);
    return japanese ? QStringLiteral("%1 %2").arg(b.productName, about)
                    : QStringLiteral("%1 %2").arg(about, b.productName);
}

void CAboutDlg::SetupLink()
{
    const QString url = m_brand.webAddress;
    const QString display = m_brand.webDisplayText.isEmpty() ? url : m_brand.webDisplayText;
    // A "0" in either brand value switches the link off; an empty display text instead falls back
    // to the address, and an empty address leaves plain text with nothing to click.
    if (display == u"0" || url == u"0") {
        m_link->hide();
        return;
    }
    if (url.isEmpty())
        m_link->setText(display.toHtmlEscaped());
    else
        m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), display.toHtmlEscaped()));
    // The constructor only positioned this label, so it needs its size taken from the text set
    // just above.
    m_link->adjustSize();
}

void CAboutDlg::OnInitDialog()
{
    parlo_dialog(this, QStringLiteral("IDD_ABOUTBOX"));
    const auto line = [this](int id) { return Item<QLabel>(id); };
    line(kBuildId)->setText(
        QStringLiteral("%1: %2 %3").arg(parlo_string(QStringLiteral("ids_built")), BuildDate(), BuildTime()));
    line(kNameId)->setText(NameLine());
    setWindowTitle(TitleText());
    SetupLink();
    line(kVersionId)->setText(QStringLiteral("%1: %2, %3")
                                  .arg(parlo_string(QStringLiteral("ids_version")), m_brand.versionLine,
                                       QSysInfo::buildCpuArchitecture()));
    line(kCompatibleId)->setText(QStringLiteral("%1: Linux").arg(parlo_string(QStringLiteral("ids_compatible"))));

    QLabel* telephone = line(kTelephoneId);
    QLabel* email = line(kEmailId);
    // Both contacts are needed: a brand with only a telephone number or only an email address
    // shows neither.
    if (!m_brand.telephone.isEmpty() && !m_brand.email.isEmpty()) {
        telephone->setText(QStringLiteral("%1: %2").arg(parlo_string(QStringLiteral("ids_tel")), m_brand.telephone));
        email->setText(QStringLiteral("%1: %2").arg(parlo_string(QStringLiteral("ids_email")), m_brand.email));
    } else {
        // Without the contact lines the link takes their place and the box is shorter.
        telephone->hide();
        email->hide();
        const int gap = email->geometry().bottom() + 1 - telephone->geometry().top();
        m_link->move(m_link->x(), m_link->y() - gap);
        setFixedSize(width(), height() - gap);
    }

    // Zeroed so that, without an updater, the version reads as empty and the button is hidden
    // below.
    UpdateReady ready{};
    if (m_updater)
        m_updater->GetReady(&ready);
    if (ready.version[0] == 0)
        m_upgrade->hide();
    // Offered over plain http: anyone on the way could have held it back or
    // swapped it for an older signed one, so the offer says so.
    else if (dvupdate::IsUnprotectedAddress(m_brand.updateAddress))
        m_upgrade->setToolTip(parlo_string(QStringLiteral("ids_updunprotected")));
    // Installed on the application because the key goes to the focused child first, and a label
    // with selectable text would answer Ctrl+C itself by copying its selection.
    qApp->installEventFilter(this);
}

void CAboutDlg::OnUpgrade()
{
    // The dialog stays open.
    if (m_updater)
        m_updater->Execute();
}

QString CAboutDlg::ClipboardText() const
{
    QString text;
    for (int id : {kNameId, kCopyrightId, kVersionId, kBuildId}) {
        const QString line = Item<QLabel>(id)->text();
        if (!line.isEmpty())
            text += line + QStringLiteral("\r\n");
    }
    // The link's text without its markup; a hidden link has none.
    const QString linkText = m_link->isHidden() ? QString() : QTextDocumentFragment::fromHtml(m_link->text()).toPlainText();
    if (!linkText.isEmpty())
        text += linkText + QStringLiteral("\r\n");
    return text;
}

bool CAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // The filter sees the key presses of the whole program, so it takes only those for this
        // dialog or for widgets inside its window; the rest pass on untouched.
        if (widget && (widget == this || isAncestorOf(widget)) && key->key() == Qt::Key_C &&
            (key->modifiers() & Qt::ControlModifier)) {
            CopyTextToClipboard(ClipboardText());
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

void CAboutDlg::keyPressEvent(QKeyEvent* event)
{
    // Once the filter is installed it takes the key before it gets here, so this branch serves a
    // dialog whose OnInitDialog has not run.
    if (event->key() == Qt::Key_C && (event->modifiers() & Qt::ControlModifier)) {
        CopyTextToClipboard(ClipboardText());
        return;
    }
    CDialog::keyPressEvent(event);
}
