#pragma once
// Controls made and named in one expression, in member initialisers and layouts:
// a dialog's controls are known by their id as object name (CDialog::ControlName),
// some labels by a name of their own that the translation gives a text.

#include "ui/Dialog.h"

#include <QString>

class QLabel;
class QWidget;

// Gives the control its id as object name and returns it.
template <class T>
T* Named(T* control, int id)
{
    control->setObjectName(CDialog::ControlName(id));
    return control;
}

// A new label of `parent` whose object name is `name`.
QLabel* LabelNamed(const QString& name, QWidget* parent);
