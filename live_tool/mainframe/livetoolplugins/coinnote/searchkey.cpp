#include "searchkey.h"
#include "showntext.h"

QString SearchKey::folded(const QString& text) {
    // Folding may leave a sequence no longer composed (a folded letter beside its combining mark), so the
    // text is composed again after it.
    return text.normalized(QString::NormalizationForm_KC)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_KC);
}

QString SearchKey::ofQuery(const QString& query) {
    const QString trimmed = query.trimmed();
    return trimmed.isEmpty() ? QString() : folded(trimmed);
}

QString SearchKey::ofRecord(const CoinNoteInfo& record) {
    // A line break cannot be typed into the field, so it keeps the name and the message apart.
    return folded(ShownText::name(record.userName)) + QLatin1Char('\n') +
           folded(ShownText::message(record.msg));
}

bool SearchKey::matches(const QString& recordKey, const QString& queryKey) {
    return queryKey.isEmpty() || recordKey.contains(queryKey);
}
