/*
 * Gives fixed labels one shared object name, by which a later pass finds them and swaps their
 * texts through a table. Matching uses the text shown now, so a label already translated changes
 * again only if its new text is also in the table.
 */
#include "ui/StaticTextTranslation.h"

#include "ui/Texts.h"

#include <QLabel>

QLabel* StaticLabel(const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::number(kStaticControlId));
    return label;
}

const char16_t* FindStaticTextKey(const QString& text, std::initializer_list<StaticTextKey> table)
{
    for (const StaticTextKey& entry : table)
        if (text == QLatin1String(entry.text))
            return entry.key;
    return nullptr;
}

void TranslateStaticTexts(QWidget* window, std::initializer_list<StaticTextKey> table)
{
    if (!window)
        return;
    const QString staticName = QString::number(kStaticControlId);
    for (QLabel* label : window->findChildren<QLabel*>(staticName, Qt::FindDirectChildrenOnly)) {
        // Only the first 260 characters are compared, so a longer label matches an entry equal to
        // that part.
        const QString text = label->text().left(260);
        if (text.isEmpty())
            continue;
        if (const char16_t* key = FindStaticTextKey(text, table)) {
            const QString translated = Text(key);
            if (!translated.isEmpty())
                label->setText(translated);
        }
    }
}
