#include "libs/parlo/parlo.h"

#include "libs/parlo/TranslationStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>

namespace {

TranslationStore& Store()
{
    static TranslationStore store;
    return store;
}

QString ProgramFolder()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

} // namespace

const TextCatalog& ParloTexts()
{
    return Store().Texts();
}

bool parlo_init(const QString& folder, const QString& language)
{
    const QString absolute = QDir::cleanPath(QDir(ProgramFolder()).absoluteFilePath(folder));
    // The default locale is the user's unless the program set another one.
    return Store().Init(absolute, language, QLocale().uiLanguages());
}

const ParloLanguage* parlo_current()
{
    return &Store().Current();
}

const ParloLanguage* parlo_list()
{
    return Store().List().data();
}

QString parlo_string(const QString& key)
{
    QString text = Store().Texts().String(key);
    // Callers pass the result on without a test: hand out "" rather than null.
    return text.isNull() ? QStringLiteral("") : text;
}
