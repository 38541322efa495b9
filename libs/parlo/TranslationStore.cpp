/*
 * Finds the language files of a folder, picks one and has its texts parsed in the background. Init
 * reads the files, settles the list and the current language, then gives StartTexts a job that
 * owns copies of the file texts. Texts collects the job's result on first use and afterwards
 * returns the stored catalog. m_textsReady says whether m_texts holds that result, and
 * m_textsMutex guards the hand-over from m_pending.
 */
#include "libs/parlo/TranslationStore.h"

#include <QDir>

#include <algorithm>
#include <system_error>

namespace {

const QString kEnglish = QStringLiteral("en");

ParloLanguage BuiltInEnglish()
{
    return {false, kEnglish, QStringLiteral("English"), QStringLiteral("English")};
}

// Brings "zh_CN" and "zh-CN" to the same "zh-cn" for comparing.
QString NormalizedTag(QString tag)
{
    return tag.replace(u'_', u'-').toLower();
}

// The folder's "*.txt" files (the suffix in any case), sorted by name. Matched by
// hand: a wildcard filter would build a regular expression at every start.
QStringList LanguageFileNames(const QDir& dir)
{
    QStringList names;
    for (const QString& name : dir.entryList(QDir::Files))
        if (name.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
            names << name;
    // The order counts in Init: of two files that give the same code, the first by name is used.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QString ChooseLanguage(const QString& requested, const QStringList& uiLanguages,
                       const QStringList& availableCodes)
{
    // A language named outright must match a code exactly, case included: "DE" does not find "de"
    // and gives English.
    if (requested.compare(QLatin1String("auto"), Qt::CaseInsensitive) != 0)
        return availableCodes.contains(requested) ? requested : kEnglish;

    // Expects a tag already normalized, and returns the code as its file spells it.
    const auto find = [&](const QString& tag) -> QString {
        for (const QString& code : availableCodes)
            if (NormalizedTag(code) == tag)
                return code;
        return {};
    };
    // Each tag is tried whole and then by language before the next one: with "de-CH", "fr" wanted
    // and "de", "fr" on hand, "de" wins.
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

// The list starts with its end entry, so it can be walked before Init. m_textsReady starts true,
// so Texts then returns the empty catalog without asking m_pending.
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
    // Each file is read once: its header now, its texts from the same read.
    QHash<QString, QString> textOf; // the files that could be read, by code
    for (const QString& file : LanguageFileNames(dir)) {
        const QString path = dir.filePath(file);
        QString text; // stays empty when the file cannot be read
        const bool read = ReadLanguageFile(path, text);
        const LanguageHeader header = LanguageHeaderOf(text, path);
        if (header.code.isEmpty() || pathOf.contains(header.code))
            continue;
        pathOf.insert(header.code, path);
        codes << header.code;
        list.push_back({true, header.code, header.name, header.nativeName});
        if (read)
            textOf.insert(header.code, std::move(text));
    }
    std::sort(list.begin(), list.end(),
              [](const ParloLanguage& a, const ParloLanguage& b) { return a.code < b.code; });
    // Added after sorting, as its empty code would otherwise come first.
    list.push_back(ParloLanguage{});

    const QString chosen = ChooseLanguage(language, uiLanguages, codes);
    const bool english = chosen == kEnglish;
    const bool loaded = english ? pathOf.contains(kEnglish) : textOf.contains(chosen);

    // Stays in place when no file gives the wanted code.
    m_current = BuiltInEnglish();
    for (const ParloLanguage& entry : list)
        if (entry.code == (loaded ? chosen : kEnglish))
            m_current = entry;
    m_list = std::move(list);

    // The chosen language's texts, with English beneath them.
    const bool translated = loaded && !english;
    // Captured by value: Init may return, and its locals be gone, while the worker still parses.
    StartTexts([englishText = textOf.value(kEnglish), englishRead = textOf.contains(kEnglish),
                englishPath = pathOf.value(kEnglish), chosenText = translated ? textOf.value(chosen) : QString(),
                chosenPath = pathOf.value(chosen), translated] {
        TextCatalog base;
        if (englishRead)
            base.Parse(englishText, englishPath);
        if (!translated)
            return base;
        TextCatalog texts;
        texts.Parse(chosenText, chosenPath);
        // Filled after parsing: the other way round, English texts would win over the translation.
        texts.FillFrom(base);
        return texts;
    });
    return loaded;
}

void TranslationStore::StartTexts(const std::function<TextCatalog()>& build)
{
    const std::lock_guard lock(m_textsMutex);
    m_pending = {}; // an earlier parse is waited for and dropped
    m_textsReady.store(false, std::memory_order_relaxed);
    try {
        m_pending = std::async(std::launch::async, build);
    } catch (const std::system_error&) {
        // No thread could be started: the texts are built here and marked ready, so Texts leaves
        // the empty m_pending alone.
        m_texts = build();
        m_textsReady.store(true, std::memory_order_release);
    }
}

const TextCatalog& TranslationStore::Texts() const
{
    // The acquire pairs with the release stores, so a thread that sees true also sees the finished
    // m_texts.
    if (!m_textsReady.load(std::memory_order_acquire)) {
        const std::lock_guard lock(m_textsMutex);
        // Asked again under the lock: another thread may have collected the result meanwhile, and
        // a future's get() may be called only once.
        if (!m_textsReady.load(std::memory_order_relaxed)) {
            m_texts = m_pending.get();
            m_textsReady.store(true, std::memory_order_release);
        }
    }
    return m_texts;
}
