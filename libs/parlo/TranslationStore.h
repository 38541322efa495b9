#pragma once
// The state behind the parlo_ functions: the languages found in the text folder,
// the chosen one and its texts (with English beneath them).

#include "libs/parlo/TextCatalog.h"
#include "libs/parlo/parlo.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

// The code to show for `requested`: itself when a file gives it; for "auto" the
// first of the user's interface languages ("de-CH", "de", ...) that a file gives,
// compared without regard to case and with '_' as '-', trying each tag whole and
// then its language part; else "en".
QString ChooseLanguage(const QString& requested, const QStringList& uiLanguages,
                       const QStringList& availableCodes);

class TranslationStore
{
public:
    TranslationStore();

    // Reads the folder's languages and the chosen language's texts; true when
    // that language's file was read.
    bool Init(const QString& folder, const QString& language, const QStringList& uiLanguages);

    const ParloLanguage& Current() const { return m_current; }
    // Ended by an entry with an empty code.
    const std::vector<ParloLanguage>& List() const { return m_list; }
    // Waits for the texts Init set out to parse, the first time it is asked.
    const TextCatalog& Texts() const;

private:
    // The texts are parsed on a worker: start-up goes on with other work until
    // the first text is asked for.
    void StartTexts(const std::function<TextCatalog()>& build);

    std::vector<ParloLanguage> m_list;
    ParloLanguage m_current;
    mutable std::mutex m_textsMutex;
    mutable std::future<TextCatalog> m_pending;
    mutable std::atomic<bool> m_textsReady{true};
    mutable TextCatalog m_texts;
};

// The current texts of the library's one store (for the widget half of the library).
const TextCatalog& ParloTexts();
