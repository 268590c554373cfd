/*
 * Decodes UTF-8 and trims, folds, counts and cuts UTF-16 text. The folds all go through one accent
 * table built at compile time: the plain ones change a string unit by unit, while the indexed one
 * walks by code points and records which stretch of the input gave each folded unit. Counting,
 * cutting by code points and the indexed fold share one stepping helper, so they agree on what a
 * code point is. Nothing is kept between calls except constant tables.
 */
#include "base/text.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <iterator>
#include <string_view>

namespace tirven::text {

namespace {

QStringDecoder textUtf8Decoder()
{
    // Stateless makes a sequence cut off at the end of the input an error at once, instead of
    // being held back for a next call. ConvertInitialBom passes a leading byte-order mark through
    // as text.
    return QStringDecoder(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
}

} // namespace

QString fromUtf8(QByteArrayView utf8)
{
    QStringDecoder decoder = textUtf8Decoder();
    return decoder.decode(utf8);
}

std::optional<QString> fromUtf8Strict(QByteArrayView utf8)
{
    QStringDecoder decoder = textUtf8Decoder();
    // decode() returns a lazy object and the work happens on conversion to QString, so the result
    // must be a QString before hasError() is asked.
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

namespace {

// The groups of the accent table and the letter each folds to. Every letter lies in
// U+00E0..U+00FF, so the table below is a small array indexed from U+00E0.
constexpr std::array<std::u16string_view, 6> kAccentGroups{u"áàãâä", u"éèêë", u"íìîï",
                                                           u"óòõôö", u"úùûü", u"ç"};
// Runs parallel to kAccentGroups: the base at an index belongs to the group at the same index, so
// both must be changed together.
constexpr std::array<char16_t, 6> kAccentBases{u'a', u'e', u'i', u'o', u'u', u'c'};

constexpr char16_t kTableFirst = 0xe0;

// Slots of letters that do not fold stay zero. "á" is U+00E1, so slot 1 holds 'a'. As this runs at
// compile time, a letter outside the range stops the build instead of writing past the array.
constexpr std::array<char16_t, 0x20> makeAccentTable()
{
    std::array<char16_t, 0x20> table{};
    for (std::size_t g = 0; g < kAccentGroups.size(); ++g) {
        for (char16_t letter : kAccentGroups[g])
            table[letter - kTableFirst] = kAccentBases[g];
    }
    return table;
}

constexpr auto kAccentTable = makeAccentTable();

// Testing single units is exact, because every white-space code point fits in one unit and no
// surrogate is among them.
bool isWhiteSpaceUnit(QChar c) noexcept
{
    return isWhiteSpace(c.unicode());
}

// The code point at `i` and the offset after it; an unpaired surrogate stands alone.
char32_t codePointAt(QStringView text, qsizetype &i) noexcept
{
    // The caller must ensure that `i` is inside the text. Each call moves `i` forward by one or
    // two, which is what ends the callers' loops.
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
}

QString foldUnits(QStringView text, bool dropMarks)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Every combining mark is a BMP unit, so a unit-wise test is exact.
        if (dropMarks && isCombiningMark(c.unicode()))
            continue;
        out.append(QChar(foldAccent(c.unicode())));
    }
    return out;
}

} // namespace

bool isWhiteSpace(char32_t c) noexcept
{
    // The White_Space property (unchanged since Unicode 6.3), then U+FEFF.
    static constexpr char32_t kWhiteSpace[] = {0x0009, 0x000a, 0x000b, 0x000c, 0x000d, 0x0020, 0x0085,
                                               0x00a0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                               0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200a, 0x2028,
                                               0x2029, 0x202f, 0x205f, 0x3000, 0xfeff};
    // Shortcut for most ASCII text. Both bounds are exclusive, since U+0020 and U+0085 are white
    // space themselves and must reach the list.
    if (c > 0x20 && c < 0x85)
        return false;
    return std::find(std::begin(kWhiteSpace), std::end(kWhiteSpace), c) != std::end(kWhiteSpace);
}

QString trim(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpaceUnit(text[begin]))
        ++begin;
    // Text that is all white space has already brought begin up to end, so this loop does not run
    // and the result is empty.
    while (end > begin && isWhiteSpaceUnit(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString collapseWhiteSpace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        if (isWhiteSpaceUnit(c)) {
            // Only the first unit of a run writes a blank: "a", tab, blank, "b" becomes "a b".
            if (!inRun)
                out.append(u' ');
            inRun = true;
        } else {
            out.append(c);
            inRun = false;
        }
    }
    return out;
}

char16_t foldAccent(char16_t c) noexcept
{
    if (c < kTableFirst || c >= kTableFirst + kAccentTable.size())
        return c;
    const char16_t base = kAccentTable[c - kTableFirst];
    // Zero marks a letter inside the range without a base: "ñ" (U+00F1) finds slot 17 empty and
    // comes back as it is.
    return base ? base : c;
}

QString foldAccents(QStringView text)
{
    return foldUnits(text, true);
}

QString foldKeepingMarks(QStringView text)
{
    return foldUnits(text, false);
}

QString foldForSearch(QStringView text)
{
    // Lower-casing has to come first, as the accent table knows only small letters: "É" becomes
    // "é" and then "e".
    return foldUnits(text.toString().toLower(), true);
}

QString foldForSearchKeepingMarks(QStringView text)
{
    return foldUnits(text.toString().toLower(), false);
}

IndexedFold foldIndexed(QStringView text)
{
    // Searches fold whole notebooks on every keystroke, so the common case (Latin-1 units, one
    // folded unit each) writes into buffers sized once, through a table built once.
    static const auto latin1 = [] {
        std::array<char16_t, 0x100> table{};
        for (char32_t c = 0; c < 0x100; ++c) // Latin-1 lower-cases one to one, within Latin-1
            table[c] = foldAccent(char16_t(QChar::toLower(c)));
        return table;
    }();

    IndexedFold out;
    qsizetype capacity = text.size();
    out.text.resize(capacity);
    out.starts.resize(capacity);
    out.ends.resize(capacity);
    QChar *folded = out.text.data();
    qsizetype *starts = out.starts.data();
    qsizetype *ends = out.ends.data();
    qsizetype k = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x100) {
            folded[k] = QChar(latin1[unit]);
            starts[k] = i;
            ends[k] = ++i;
            ++k;
            continue;
        }
        const qsizetype start = i;
        const char32_t c = codePointAt(text, i);
        if (isCombiningMark(c)) {
            // Widens the previous unit over the mark: for "e" + U+0301 the single "e" gets start 0
            // and end 2. A mark with no folded unit before it leaves no trace.
            if (k > 0)
                ends[k - 1] = i;
            continue;
        }
        // The slice holds a surrogate pair whole, so that lower-casing sees the real character and
        // not two halves.
        QString lowered = text.sliced(start, i - start).toString().toLower();
        if (lowered.size() == 1)
            lowered[0] = QChar(foldAccent(lowered[0].unicode()));
        if (k + lowered.size() > capacity) {
            // A character lower-cased to more units than it had (U+0130 gives two).
            capacity = k + lowered.size() + (text.size() - i);
            out.text.resize(capacity);
            out.starts.resize(capacity);
            out.ends.resize(capacity);
            // Resizing may move the buffers, so the raw pointers must be taken again before the
            // next write.
            folded = out.text.data();
            starts = out.starts.data();
            ends = out.ends.data();
        }
        for (QChar folding : std::as_const(lowered)) {
            folded[k] = folding;
            // All units from one character share its whole range: a surrogate pair at offset 3
            // gives two units, both with start 3 and end 5, so a hit never maps to half a
            // character.
            starts[k] = start;
            ends[k] = i;
            ++k;
        }
    }
    // Dropped marks leave unused room at the end; all three are cut to `k` so that they stay
    // parallel.
    out.text.truncate(k);
    out.starts.resize(k);
    out.ends.resize(k);
    return out;
}

qsizetype codePointCount(QStringView text) noexcept
{
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        codePointAt(text, i);
        ++count;
    }
    return count;
}

QString cutAtCodePoints(QStringView text, qsizetype maxCodePoints)
{
    // `i` counts units while `n` counts code points: with a limit of 2, "a" followed by a
    // surrogate pair is cut at unit 3. A limit of zero or less gives an empty string.
    qsizetype i = 0;
    for (qsizetype n = 0; n < maxCodePoints && i < text.size(); ++n)
        codePointAt(text, i);
    return text.first(i).toString();
}

QString safeCut(QStringView text, qsizetype utf16Max)
{
    if (utf16Max <= 0)
        return {};
    if (utf16Max >= text.size())
        return text.toString();
    qsizetype end = utf16Max;
    // The two checks above keep both indexes in range. With a limit of 2, "a" plus a surrogate
    // pair would end inside the pair, so only "a" is kept.
    if (text[end - 1].isHighSurrogate() && text[end].isLowSurrogate())
        --end;
    return text.first(end).toString();
}

QStringList graphemes(QStringView text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // The finder starts at 0 and returns -1 when no boundary is left, so empty text gives an empty
    // list.
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        out.append(text.sliced(start, next - start).toString());
        start = next;
    }
    return out;
}

qsizetype graphemeCount(QStringView text)
{
    qsizetype count = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

int utf8SequenceLength(const unsigned char *p, const unsigned char *end) noexcept
{
    // Reads a byte before any check against `end`, so the caller must pass at least one.
    const unsigned lead = p[0];
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t cp = 0;
    // C0 and C1 could only begin overlong forms of ASCII, and F5 upwards would pass U+10FFFF;
    // these and stray continuation bytes end in the 0 below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
        // 0xE9.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, an overlong form, and ED
    // A0 80 to the surrogate U+D800.
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)))
        return 0;
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        return 0;
    return length;
}

} // namespace tirven::text
