#include "measure/panes/MsmFiles.h"

#include "core/ErrorBoxes.h"
#include "libs/parlo/parlo.h"
#include "measure/objects/Layer.h"
#include "measure/objects/LayerSet.h"
#include "platform/MessageBox.h"
#include "platform/WholeFile.h"
#include "ui/FileFilter.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace {

QString ChooseMsmFile(QWidget* parent, bool save, const MsmFileChooser& chooser)
{
    if (chooser)
        return chooser(save);
    const QString filter = QtNameFilters(MakeFileFilter(save ? QStringLiteral("Measurement File|*.msm")
                                                             : QStringLiteral("Measurement Files|*.msm")))
                               .join(QStringLiteral(";;"));
    QString path = save ? QFileDialog::getSaveFileName(parent, QString(), QString(), filter)
                        : QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    // A name without a suffix gets one: "sheet" becomes "sheet.msm", while "sheet.txt" stays as
    // typed.
    if (save && !path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".msm");
    return path;
}

} // namespace

bool LayerSetSaveMsmAs(LayerSet* set, QWidget* parent, const MsmFileChooser& chooser)
{
    if (!set)
        return false;
    const QString path = ChooseMsmFile(parent, true, chooser);
    if (path.isEmpty())
        return false;
    // Cleared so that the error box cannot report a stale code from earlier work if the block
    // comes back empty.
    errno = 0;
    const QByteArray block = LayerSetMsmBytes(set);
    if (block.isEmpty()) {
        ShowLastErrorBox();
        return false;
    }
    const WholeFileResult saved = SaveWholeFile(path, block);
    if (!saved) {
        // The box reads errno, so the save's own code is put there first.
        errno = saved.code;
        ShowLastErrorBox();
    }
    return saved.Ok();
}

bool LayerSetOpenMsm(LayerSet* set, QWidget* parent, const MsmFileChooser& chooser)
{
    if (!set)
        return false;
    const QString path = ChooseMsmFile(parent, false, chooser);
    if (path.isEmpty())
        return false;
    // The file's objects take the place of those on the image: that is asked first.
    const bool hasObjects = std::any_of(set->layers.begin(), set->layers.end(),
                                        [](const CLayer* layer) { return !layer->shapes.empty(); });
    if (hasObjects && AfxMessageBox(parlo_string(QStringLiteral("ids_importreplace")),
                                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        AfxMessageBox(QStringLiteral("%1\n%2").arg(path, file.errorString()), MB_ICONEXCLAMATION);
        return false;
    }
    const double resolution = set->resolution;
    const bool read = LayerSetReadMsmFile(set, &file);
    // Put back after a failed read too.
    set->resolution = resolution;
    LayerSetInvalidate(set);
    return read;
}
