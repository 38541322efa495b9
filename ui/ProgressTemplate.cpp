/*
 * Fills an empty dialog with a progress bar and a Cancel button, both owned by the dialog. The
 * returned bar keeps Qt's default range and value, which the caller then drives.
 */
#include "ui/ProgressTemplate.h"

#include "ui/Dialog.h"

#include <QDialogButtonBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QProgressBar* BuildProgressTemplate(CDialog* dialog)
{
    dialog->setWindowTitle(QStringLiteral("Progress"));
    auto* bar = new QProgressBar(dialog);
    bar->setObjectName(CDialog::ControlName(kProgressTemplateBarId));
    bar->setTextVisible(false);
    bar->setMinimumWidth(300);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(CDialog::ControlName(IDCANCEL));
    // Cancel only calls reject; stopping the work is left to whoever runs the dialog.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &CDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(bar);
    layout->addWidget(buttons);
    // The window keeps the size its layout asks for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return bar;
}
