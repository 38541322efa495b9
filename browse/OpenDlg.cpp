/*
 * Adds a preview column to Qt's file dialog. The constructor builds the panel and connects the
 * signals; after that each highlighted path goes through OnFileNameChange, which either fills the
 * picture and labels together or empties them through ClearPanel. The on/off state lives in
 * m_previewEnabled and is kept in the profile for the next dialog. m_lastPath is recorded even
 * while previewing is off, so switching it on can show that file at once.
 */
#include "browse/OpenDlg.h"

#include "browse/BitmapPreview.h"
#include "libs/parlo/parlo.h"
#include "platform/Dpi.h"
#include "platform/ProfileStore.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Settings");
const QString kEntry = QStringLiteral("Preview");

QString Id(int id)
{
    return QString::number(id);
}

} // namespace

COpenDlg::COpenDlg(bool telescopeFiles, QWidget* parent) : QFileDialog(parent)
{
    // The Qt-drawn dialog is needed because the panel is inserted into its widget layout below; a
    // native dialog offers no such layout.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ReadOnly);
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::ExistingFiles);
    m_previewEnabled = AppProfile().GetInt(kSection, kEntry, 1) != 0;

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("previewPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    m_previewCheck = new QCheckBox(QStringLiteral("Preview"), panel);
    m_previewCheck->setObjectName(Id(kPreviewCheckId));
    m_previewCheck->setChecked(m_previewEnabled);
    column->addWidget(m_previewCheck);

    auto* group = new QGroupBox(QStringLiteral("Image Information/Preview"), panel);
    group->setObjectName(QStringLiteral("group"));
    auto* groupLayout = new QVBoxLayout(group);
    m_preview = new CBitmapPreview(telescopeFiles, group);
    m_preview->setObjectName(Id(kPreviewId));
    // 76 x 80 dialog units.
    m_preview->setFixedSize(DpiScaleX(114), DpiScaleY(130));
    groupLayout->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto* fields = new QFormLayout;
    auto* currentLabel = new QLabel(QStringLiteral("Current File:"), group);
    currentLabel->setObjectName(QStringLiteral("currentFileLabel"));
    m_currentFile = new QLabel(group);
    m_currentFile->setObjectName(Id(kCurrentFileId));
    // A long path is cut at the panel's edge, as a static field cuts it, rather than
    // widening the dialog.
    m_currentFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_currentFile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_currentFile->setMinimumWidth(DpiScaleX(160));
    auto* widthLabel = new QLabel(QStringLiteral("Width:"), group);
    widthLabel->setObjectName(QStringLiteral("widthLabel"));
    m_width = new QLabel(group);
    m_width->setObjectName(Id(kWidthId));
    auto* heightLabel = new QLabel(QStringLiteral("Height:"), group);
    heightLabel->setObjectName(QStringLiteral("heightLabel"));
    m_height = new QLabel(group);
    m_height->setObjectName(Id(kHeightId));
    fields->addRow(currentLabel, m_currentFile);
    fields->addRow(widthLabel, m_width);
    fields->addRow(heightLabel, m_height);
    groupLayout->addLayout(fields);
    column->addWidget(group);
    column->addStretch(1);

    // The non-native dialog lays itself out in a grid: the panel takes a column of
    // its own to the right of the file list.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    parlo_dialog(this, QStringLiteral("IDD_OPENDLG"));

    connect(this, &QFileDialog::currentChanged, this, &COpenDlg::OnFileNameChange);
    connect(this, &QFileDialog::directoryEntered, this, [this] { OnFolderChange(); });
    // setChecked() does not emit clicked, so the setChecked() inside OnPreviewToggle cannot call
    // the handler again. With toggled it could.
    connect(m_previewCheck, &QCheckBox::clicked, this, [this] { OnPreviewToggle(); });
}

QString COpenDlg::CurrentFileText() const
{
    return m_currentFile->text();
}

QString COpenDlg::WidthText() const
{
    return m_width->text();
}

QString COpenDlg::HeightText() const
{
    return m_height->text();
}

void COpenDlg::ClearPanel()
{
    m_preview->ClearPreview();
    m_currentFile->clear();
    m_width->clear();
    m_height->clear();
}

void COpenDlg::OnFileNameChange(const QString& path)
{
    // Recorded before the tests, because OnPreviewToggle needs the path even if it is not
    // previewed now.
    m_lastPath = path;
    // The order matters: LoadPreview runs only for an existing path with previewing on, and the
    // image size is read only after it succeeds. exists() is also true for a folder, so there
    // LoadPreview's result decides.
    if (!path.isEmpty() && QFileInfo::exists(path) && m_previewEnabled && m_preview->LoadPreview(path)) {
        m_width->setText(QString::asprintf("%d", m_preview->ImageWidth()));
        m_height->setText(QString::asprintf("%d", m_preview->ImageHeight()));
        m_currentFile->setText(path);
        // repaint() draws at once instead of waiting for the event loop.
        m_preview->repaint();
        return;
    }
    ClearPanel();
}

void COpenDlg::OnFolderChange()
{
    ClearPanel();
}

void COpenDlg::OnPreviewToggle()
{
    // The flag is flipped first and the box follows it. After a click the box already has the new
    // state; after a direct call this brings it into line.
    m_previewEnabled = !m_previewEnabled;
    m_previewCheck->setChecked(m_previewEnabled);
    AppProfile().WriteInt(kSection, kEntry, m_previewEnabled ? 1 : 0);
    // Switching on sends the remembered path through the same tests as a new highlight, so a file
    // deleted meanwhile leaves the panel empty.
    if (m_previewEnabled)
        OnFileNameChange(m_lastPath);
    else
        ClearPanel();
}
