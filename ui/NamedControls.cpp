/*
 * Creates a label that its parent, when given, will delete.
 */
#include "ui/NamedControls.h"

#include <QLabel>

QLabel* LabelNamed(const QString& name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}
