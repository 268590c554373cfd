/*
 * Turns a discipline's name into a folder name in two steps: a legal, readable base is made from
 * the name alone, then numbered against the names already taken. Different names can give the same
 * base, and only the second step keeps them apart. The id-derived names of the earlier layout are
 * built separately, and the base is altered when it begins like one of them.
 */
#include "domain/disciplines/discipline_folder_name.h"

#include "base/text.h"

#include <QRegularExpression>

#include <array>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kMaxBaseCodePoints = 60;

bool isForbidden(char16_t c)
{
    switch (c) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        return c <= 0x1f || c == 0x7f;
    }
}

// Windows refuses these as names of their own, with or without an extension.
bool isDeviceName(const QString &lower)
{
    static const QSet<QString> names = [] {
        QSet<QString> set{u"con"_s, u"prn"_s, u"aux"_s, u"nul"_s};
        for (const QString &prefix : {u"com"_s, u"lpt"_s}) {
            for (int digit = 0; digit <= 9; ++digit)
                set.insert(prefix + QString::number(digit));
            for (const QString &sup : {u"¹"_s, u"²"_s, u"³"_s})
                set.insert(prefix + sup);
        }
        return set;
    }();
    return names.contains(lower);
}

// Files that the disciplines folder itself holds.
bool isReservedFileName(const QString &lower)
{
    static const QSet<QString> names{u"pastas.json"_s,
                                     u"pastas.json.next"_s,
                                     u"flashcards-index.json"_s,
                                     u"flashcards-index.previous.json"_s,
                                     u"flashcards-index.next.json"_s,
                                     u"materiais-v1"_s};
    return names.contains(lower);
}

QString withoutTrailingDotsAndBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == u'.' || text[end - 1] == u' '))
        --end;
    text.truncate(end);
    return text;
}

} // namespace

QString disciplineFolderBase(QStringView name)
{
    QString result = name.toString();
    // Replacing comes before the white-space step, so a tab between two words ends up as "-", not
    // as a blank.
    for (QChar &c : result) {
        if (isForbidden(c.unicode()))
            c = u'-';
    }
    result = text::trim(text::collapseWhiteSpace(result));
    // Counting code points keeps the cut from splitting a surrogate pair. The limit is for the
    // base only: " (disciplina)" and a number may still be added to it.
    if (text::codePointCount(result) > kMaxBaseCodePoints)
        result = text::trim(text::cutAtCodePoints(result, kMaxBaseCodePoints));
    // Has to follow the cut, which can leave a dot at the end. A name of dots only becomes empty
    // here and takes the fallback.
    result = withoutTrailingDotsAndBlanks(std::move(result));
    if (result.isEmpty())
        return u"Disciplina"_s;
    const QString lower = result.toLower();
    // A suffix would leave the ".tirven" beginning in place, so the whole name is given up.
    if (lower.startsWith(u".tirven"))
        return u"Disciplina"_s;
    const qsizetype dot = result.indexOf(u'.');
    const QString stem = text::trim(dot < 0 ? QStringView(result) : QStringView(result).first(dot)).toLower();
    // For the earlier layout's prefixes the suffix is enough: "D-1" becomes "D-1 (disciplina)",
    // and no id-derived name contains a blank or a parenthesis.
    if (isDeviceName(stem) || isReservedFileName(lower) || lower.startsWith(u"d-") || lower.startsWith(u"u-"))
        return result + u" (disciplina)"_s;
    return result;
}

QString uniqueFolderName(const QString &base, const QSet<QString> &taken)
{
    if (!taken.contains(base.toLower()))
        return base;
    // With "física" and "física (2)" taken, "Física" gives "Física (3)": the lower-case form is
    // only compared, and the spelling of `base` is kept.
    for (qint64 n = 2;; ++n) {
        const QString candidate = base + u" ("_s + QString::number(n) + u')';
        if (!taken.contains(candidate.toLower()))
            return candidate;
    }
}

QString legacyDisciplineFolderName(QStringView id)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(u"[a-z0-9-]{1,80}"_s));
    // An upper-case letter is enough to leave the plain form: "D1" gives "u-00440031". The fixed
    // four digits per unit keep different ids from giving the same name.
    if (plain.match(id).hasMatch())
        return u"d-"_s + id;
    QString name = u"u-"_s;
    for (const QChar c : id)
        name += QString::number(c.unicode(), 16).rightJustified(4, u'0');
    return name;
}

} // namespace tirven
