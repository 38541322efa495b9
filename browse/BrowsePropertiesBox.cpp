/*
 * Shows a file's properties in one of two ways: by asking the desktop's file manager over D-Bus,
 * or in a dialog built here. The dialog reads the name, folder, size, date and permissions from
 * the file system when it is constructed and does not refresh them. The pixel rows come from the
 * browse item instead, so the image is not opened for them. The item may be null and is used only
 * during construction.
 */
#include "browse/BrowsePropertiesBox.h"

#include "browse/BrowseItem.h"
#include "libs/parlo/parlo.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString Permissions(const QFileInfo& info)
{
    const QFile::Permissions p = info.permissions();
    QString text;
    // The order must match `letters` below, as both are walked with one index. A file with mode
    // 0644 gives "rw-r--r--".
    const QFile::Permission bits[9] = {QFile::ReadOwner, QFile::WriteOwner, QFile::ExeOwner,
                                       QFile::ReadGroup, QFile::WriteGroup, QFile::ExeGroup,
                                       QFile::ReadOther, QFile::WriteOther, QFile::ExeOther};
    const char letters[] = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        text += (p & bits[i]) ? QChar::fromLatin1(letters[i]) : u'-';
    return text;
}

} // namespace

bool ShowFileManagerProperties(const QString& path)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Blocks the calling thread for up to 3 seconds. An error reply or a timeout gives false, so
    // the caller can tell that no file manager took the request.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

CBrowsePropertiesBox::CBrowsePropertiesBox(const QString& path, const BrowseItem* item, QWidget* parent)
    : QDialog(parent)
{
    const QFileInfo info(path);
    setWindowTitle(info.fileName());
    auto* form = new QFormLayout;
    // `key` is the id of the row's caption in the string table, `name` the label's object name, by
    // which the value can be found.
    auto add = [form, this](const char* key, const QString& value, const char* name) {
        auto* label = new QLabel(value, this);
        label->setObjectName(QString::fromLatin1(name));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(parlo_string(QString::fromLatin1(key)), label);
    };
    add("ids_propname", info.fileName(), "name");
    add("ids_propfolder", info.absolutePath(), "folder");
    if (info.isSymLink()) {
        add("ids_proptarget", info.symLinkTarget(), "target");
    }
    // For a link the size and date are those of the file it points to, while the name and folder
    // above stay the link's own.
    const QFileInfo source(info.isSymLink() ? info.symLinkTarget() : path);
    add("ids_propsize", QLocale().formattedDataSize(source.size()) + QStringLiteral(" (%1)").arg(source.size()),
        "size");
    add("ids_propmodified", QLocale().toString(source.lastModified(), QLocale::LongFormat), "modified");
    add("ids_proppermissions", Permissions(info.isSymLink() ? source : info), "permissions");
    // Loaded is also set when building the thumbnails was merely attempted, so the width is tested
    // as well.
    if (item && item->Loaded.load() && item->SourceWidth > 0) {
        add("ids_proppixels", QStringLiteral("%1 %2 %3")
                                  .arg(item->SourceWidth)
                                  .arg(parlo_string(QStringLiteral("ids_mul")))
                                  .arg(item->SourceHeight),
            "pixels");
        if (item->SourceBits > 0)
            add("ids_propbits", QString::number(item->SourceBits), "bits");
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}
