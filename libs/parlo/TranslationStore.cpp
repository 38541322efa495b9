#include "libs/parlo/TranslationStore.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kEnglish = QStringLiteral("en");

ParloLanguage BuiltInEnglish()
{
    return {false, kEnglish, QStringLiteral("English"), QStringLiteral("English")};
}

QString NormalizedTag(QString tag)
{
    return tag.replace(u'_', u'-').toLower();
}

} // namespace

QString ChooseLanguage(const QString& requested, const QStringList& uiLanguages,
                       const QStringList& availableCodes)
{
    if (requested.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0)
        return availableCodes.contains(requested) ? requested : kEnglish;

    const auto find = [&](const QString& tag) -> QString {
        for (const QString& code : availableCodes)
            if (NormalizedTag(code) == tag)
                return code;
        return {};
    };
    for (const QString& uiLanguage : uiLanguages) {
        const QString tag = NormalizedTag(uiLanguage);
        QString code = find(tag);
        if (code.isEmpty())
            code = find(tag.section(u'-', 0, 0));
        if (!code.isEmpty())
            return code;
    }
    return kEnglish;
}

TranslationStore::TranslationStore() : m_list{ParloLanguage{}}, m_current(BuiltInEnglish())
{
}

bool TranslationStore::Init(const QString& folder, const QString& language,
                            const QStringList& uiLanguages)
{
    const QDir dir(folder);
    std::vector<ParloLanguage> list;
    QStringList codes;
    QHash<QString, QString> pathOf;
    for (const QString& file : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(file);
        const LanguageHeader header = ReadLanguageHeader(path);
        if (header.code.isEmpty() || pathOf.contains(header.code))
            continue;
        pathOf.insert(header.code, path);
        codes << header.code;
        list.push_back({true, header.code, header.name, header.nativeName});
    }
    std::sort(list.begin(), list.end(),
              [](const ParloLanguage& a, const ParloLanguage& b) { return a.code < b.code; });
    list.push_back(ParloLanguage{});

    TextCatalog english;
    if (pathOf.contains(kEnglish))
        english.Load(pathOf.value(kEnglish));

    const QString chosen = ChooseLanguage(language, uiLanguages, codes);
    TextCatalog texts;
    bool loaded = false;
    if (chosen == kEnglish) {
        texts = english;
        loaded = pathOf.contains(kEnglish);
    } else {
        loaded = texts.Load(pathOf.value(chosen));
        texts.FillFrom(english);
    }

    m_current = BuiltInEnglish();
    for (const ParloLanguage& entry : list)
        if (entry.code == (loaded ? chosen : kEnglish))
            m_current = entry;
    m_list = std::move(list);
    m_texts = loaded ? std::move(texts) : std::move(english);
    return loaded;
}
