// Text rules shared by every name key, search and length limit: Unicode trimming, white-space
// collapsing, the one accent-folding table, code-point counting and cutting that never splits a
// surrogate pair, and grapheme clusters.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace tirven::text {

/**
 * The text of UTF-8 bytes. A leading byte-order mark stays as U+FEFF (QString::fromUtf8,
 * fromStdString and a default QStringDecoder drop it), so that any text written as UTF-8 reads
 * back exactly. Every conversion from UTF-8 goes through this or `fromUtf8Strict`.
 * A sequence that is not UTF-8 becomes U+FFFD.
 */
[[nodiscard]] QString fromUtf8(QByteArrayView utf8);
/** As `fromUtf8`, or none when the bytes are not valid UTF-8. */
[[nodiscard]] std::optional<QString> fromUtf8Strict(QByteArrayView utf8);
/** Length of the UTF-8 sequence starting at `p` (1 to 4), or 0 when it is not valid UTF-8:
 *  overlong forms, surrogates, code points past U+10FFFF and a sequence cut by `end`. */
[[nodiscard]] int utf8SequenceLength(const unsigned char *p, const unsigned char *end) noexcept;

/** Unicode White_Space (the 25 code points of the property) plus U+FEFF. */
[[nodiscard]] bool isWhiteSpace(char32_t c) noexcept;

/** `text` without leading and trailing white space (as `isWhiteSpace` defines it). */
[[nodiscard]] QString trim(QStringView text);

/** Every run of white space replaced by one blank (U+0020); the ends are not trimmed. */
[[nodiscard]] QString collapseWhiteSpace(QStringView text);

/** True for the combining diacritical marks U+0300 to U+036F, which the folds can drop. */
[[nodiscard]] constexpr bool isCombiningMark(char32_t c) noexcept
{
    return c >= 0x300 && c <= 0x36f;
}

/**
 * The one accent table, shared by every search and name key. Six groups: "áàãâä" to "a",
 * "éèêë" to "e", "íìîï" to "i", "óòõôö" to "o", "úùûü" to "u", "ç" to "c". Only these lower-case
 * letters fold; every other unit (capitals, "ñ", combining marks) is returned unchanged.
 */
[[nodiscard]] char16_t foldAccent(char16_t c) noexcept;

/** The accent table applied to every unit; combining marks are dropped. Case is kept. */
[[nodiscard]] QString foldAccents(QStringView text);
/** The accent table applied to every unit; combining marks and everything else stay. */
[[nodiscard]] QString foldKeepingMarks(QStringView text);

/**
 * Case and accents folded for comparison: Unicode default lower-casing (full mappings, no locale),
 * then the accent table, then the combining marks dropped. Nothing is trimmed: trim the result,
 * not the input, so that a mark left at an end by the drop is trimmed too.
 */
[[nodiscard]] QString foldForSearch(QStringView text);
/** As `foldForSearch`, but the combining marks stay (a decomposed accent stays part of the key). */
[[nodiscard]] QString foldForSearchKeepingMarks(QStringView text);

/**
 * A search fold that remembers where each folded unit came from. The text is walked by code
 * points (an unpaired surrogate stands alone); a combining mark adds nothing but widens the end of
 * the last folded unit over itself; any other character is lower-cased on its own and, when the
 * result is one letter of the accent table, replaced by its base letter. `starts[i]` and `ends[i]`
 * are the offsets in the searched text of the character that gave unit i of `text`.
 * A query folded this way and searched in a text folded this way gives hits that map back exactly.
 */
struct IndexedFold {
    QString text;
    QList<qsizetype> starts;
    QList<qsizetype> ends;
};
[[nodiscard]] IndexedFold foldIndexed(QStringView text);

/** The number of code points; a surrogate pair counts once, an unpaired surrogate counts once. */
[[nodiscard]] qsizetype codePointCount(QStringView text) noexcept;

/** The first `maxCodePoints` code points of `text` (all of it when it has no more). */
[[nodiscard]] QString cutAtCodePoints(QStringView text, qsizetype maxCodePoints);

/**
 * The longest start of `text` of at most `utf16Max` UTF-16 units that does not end between the
 * two halves of a surrogate pair (the pair is dropped whole instead).
 */
[[nodiscard]] QString safeCut(QStringView text, qsizetype utf16Max);

/** The grapheme clusters of `text` in order (user-perceived characters: "e" + U+0301 is one). */
[[nodiscard]] QStringList graphemes(QStringView text);
[[nodiscard]] qsizetype graphemeCount(QStringView text);

} // namespace tirven::text
