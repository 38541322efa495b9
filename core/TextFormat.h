#pragma once
// Translated texts that hold printf fields ("%s", "%d", ...) are filled here, field
// by field, with values already turned into text: a translation is never handed to
// printf as a format, so a stray field in it cannot read what is not there.

#include <QString>
#include <QStringList>

// Replaces the printf fields of `format` in order with `values` ("%%" becomes "%");
// a field without a value becomes empty.
QString FillTextFields(const QString& format, const QStringList& values);
