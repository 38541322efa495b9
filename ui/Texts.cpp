/*
 * Looks up interface texts and the current language through the parlo translation library.
 */
#include "ui/Texts.h"

#include "libs/parlo/parlo.h"

QString Text(const char16_t* key)
{
    return parlo_string(QString::fromUtf16(key));
}

QString Text(const QString& key)
{
    return parlo_string(key);
}

bool LanguageIsEnglish()
{
    return parlo_current()->code == QLatin1String("en");
}
