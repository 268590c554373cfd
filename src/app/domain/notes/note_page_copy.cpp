/*
 * Finds a free title for a copied page by trying numbered suffixes in turn, shortening the title
 * so that the suffix always fits. Candidates and existing titles are compared by search key, so a
 * difference of case alone does not make a title free.
 */
#include "domain/notes/note_page_copy.h"

#include "base/text.h"
#include "domain/notes/note_search.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString withoutTrailingWhiteSpace(QString text)
{
    // Walks back by whole code points, so that a surrogate pair is tested as one character and
    // never cut in half.
    qsizetype end = text.size();
    while (end > 0) {
        char32_t c = text.at(end - 1).unicode();
        qsizetype width = 1;
        if (end >= 2 && QChar::isLowSurrogate(c) && text.at(end - 2).isHighSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(end - 2), text.at(end - 1));
            width = 2;
        }
        if (!text::isWhiteSpace(c))
            break;
        end -= width;
    }
    text.truncate(end);
    return text;
}

} // namespace

QString duplicateNotePageTitle(const QString &title, const QStringList &titles)
{
    QSet<QString> taken;
    for (const QString &t : titles)
        taken.insert(normalizeNoteSearch(t));
    for (qsizetype n = 1;; ++n) {
        const QString suffix = n == 1 ? u" — cópia"_s : u" — cópia "_s + QString::number(n);
        // The first suffix has 8 units, leaving 112 for the title; " — cópia 2" has 10, leaving
        // 110.
        qsizetype cut = std::clamp(title.size(), qsizetype{0}, kMaxNotePageTitle - suffix.size());
        if (cut > 0 && cut < title.size() && title.at(cut - 1).isHighSurrogate())
            --cut;
        const QString candidate = withoutTrailingWhiteSpace(title.left(cut)) + suffix;
        if (!taken.contains(normalizeNoteSearch(candidate)))
            return candidate;
    }
}

} // namespace tirven
