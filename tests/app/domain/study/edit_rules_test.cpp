/*
 * Checks the rules applied to a user's edits before they are accepted: preference values, file
 * selections, titles of copied note pages, and wallpaper sizes and files. Most cases sit on a
 * limit and directly beside it. Preference rules refuse with ArgumentError, read through the local
 * helper, while selections and wallpaper files refuse with FormatError, read through
 * formatErrorOf.
 */
#include "domain/materials/material_selection.h"
#include "domain/notes/note_page_copy.h"
#include "domain/settings/preference_rules.h"
#include "domain/settings/wallpaper_files.h"
#include "domain/settings/wallpaper_size.h"

#include "support/failures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Another exception type becomes "<other error>", so a rule that throws the wrong type shows up as
// a text mismatch in the expectation.
template<class F>
QString argumentErrorOf(F &&call)
{
    try {
        call();
    } catch (const ArgumentError &e) {
        return e.message();
    } catch (...) {
        return u"<other error>"_s;
    }
    return u"<no error>"_s;
}

TEST(PreferenceRules, dailyGoalIsThirtyMinutesToADay)
{
    // Both ends are allowed: 1440 is 24 * 60, so 1441 is the first value too many.
    for (int minutes : {29, 1441, 0, -30})
        EXPECT_EQ(argumentErrorOf([&] { validateDailyGoal(minutes); }), u"Defina de 30 minutos a 24 horas."_s)
            << minutes;
    for (int minutes : {30, 1440})
        EXPECT_EQ(argumentErrorOf([&] { validateDailyGoal(minutes); }), u"<no error>"_s) << minutes;
}

TEST(PreferenceRules, sessionViewIsListOrCards)
{
    // The comparison is exact: "List" with a capital is refused, and so is an empty string.
    for (const QString &view : {u"grid"_s, u"List"_s, QString()})
        EXPECT_EQ(argumentErrorOf([&] { validateSessionView(view); }), u"Visualização inválida."_s);
    EXPECT_EQ(argumentErrorOf([] { validateSessionView(u"cards"_s); }), u"<no error>"_s);
}

TEST(PreferenceRules, restWeekdaysAreNormalisedThenChecked)
{
    // Repeats are dropped before the count is checked, so a day listed twice counts once. No rest
    // days at all is allowed.
    EXPECT_EQ(normalizedRestWeekdays({7, 1, 7}), (QList<int>{1, 7}));
    EXPECT_TRUE(normalizedRestWeekdays({}).isEmpty());
    // Seven different days exceed the limit of six; 0 and 8 lie just outside the weekday range 1
    // to 7.
    for (const QList<int> &days : {QList<int>{1, 2, 3, 4, 5, 6, 7}, QList<int>{0}, QList<int>{8}})
        EXPECT_EQ(argumentErrorOf([&] { (void)normalizedRestWeekdays(days); }),
                  u"Escolha até 6 dias de folga."_s);
}

TEST(PreferenceRules, glassValuesAreFiniteFromZeroToOne)
{
    for (double bad :
         {1.5, -0.01, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(argumentErrorOf([&] { validateGlassValue(bad); }), u"Ajuste do vidro inválido."_s) << bad;
    // An empty optional passes, as there is no value to check.
    for (std::optional<double> good :
         {std::optional<double>(0.0), std::optional<double>(1.0), std::optional<double>()})
        EXPECT_EQ(argumentErrorOf([&] { validateGlassValue(good); }), u"<no error>"_s);
}

TEST(MaterialSelection, atMostTenFilesAndSixtyFourMebibytes)
{
    const QString message = u"Selecione até 10 arquivos, total de até 64 MiB."_s;
    constexpr qint64 mib = 1024 * 1024;
    // Each refusal breaks one limit only: 11 files of 1,100 bytes together, then 10 files of 70
    // MiB, then two files one byte over. The accepted case sits on both limits at once.
    EXPECT_EQ(test::formatErrorOf([&] { validateMaterialSelection(11, 11 * 100); }), message);
    EXPECT_EQ(test::formatErrorOf([&] { validateMaterialSelection(10, 10 * 7 * mib); }), message);
    EXPECT_EQ(test::formatErrorOf([&] { validateMaterialSelection(2, 64 * mib + 1); }), message);
    EXPECT_EQ(test::formatErrorOf([&] { validateMaterialSelection(10, 64 * mib); }), u"<no error>"_s);
    EXPECT_EQ(
        materialRefusalMessage(u"a.pdf"_s, u"Ruim."_s),
        u"a.pdf: arquivo inválido ou não suportado. Nenhum arquivo da seleção foi adicionado.\nRuim."_s);
}

TEST(NotePageCopy, takesTheFirstFreeCopyNumber)
{
    // The first copy has no number; counting starts at 2 when that title is taken.
    EXPECT_EQ(duplicateNotePageTitle(u"Resumo"_s, {u"Resumo"_s}), u"Resumo — cópia"_s);
    EXPECT_EQ(duplicateNotePageTitle(u"Resumo"_s, {u"Resumo"_s, u"Resumo — cópia"_s}), u"Resumo — cópia 2"_s);
    // Case and accents do not make a title free.
    EXPECT_EQ(duplicateNotePageTitle(u"Resumo"_s, {u"Resumo"_s, u"RESUMO — COPIA"_s, u" resumo — cópia 2"_s}),
              u"Resumo — cópia 3"_s);
}

TEST(NotePageCopy, cutsLongTitlesToOneHundredTwentyUnits)
{
    const QString full(120, u'a');
    // The suffix is 8 units long, so 120 - 8 = 112 units of the old title remain.
    const QString copy = duplicateNotePageTitle(full, {full});
    EXPECT_EQ(copy.size(), 120);
    EXPECT_EQ(copy, QString(112, u'a') + u" — cópia"_s);
    // The blank left at the cut goes before the suffix is added.
    const QString blank = QString(111, u'a') + u' ' + QString(8, u'b');
    // The cut at 112 leaves 111 letters and a blank; dropping the blank avoids two in a row before
    // the dash, and the title ends at 119 units.
    EXPECT_EQ(duplicateNotePageTitle(blank, {blank}), QString(111, u'a') + u" — cópia"_s);
    // A surrogate pair across the cut is dropped whole.
    const QString emoji = QString(111, u'a') + u"😀"_s + QString(7, u'b');
    // The emoji takes units 112 and 113, so cutting after 112 would leave half a pair, which is
    // not valid text.
    EXPECT_EQ(duplicateNotePageTitle(emoji, {emoji}), QString(111, u'a') + u" — cópia"_s);
}

TEST(WallpaperSize, namesAspectsAndCapsTheLongerSide)
{
    // Names go to the nearest ratio, not an exact one: 1366 / 768 is about 1.779 against 1.778 for
    // 16:9, and 2560 / 1080 is about 2.37 against 2.33 for 21:9.
    EXPECT_EQ(aspectName(1366, 768), u"16:9"_s);
    EXPECT_EQ(aspectName(2560, 1080), u"21:9"_s);
    EXPECT_EQ(aspectName(1920, 1200), u"16:10"_s);
    EXPECT_EQ(aspectName(1080, 1920), u"9:16"_s);
    EXPECT_EQ(aspectName(1280, 1024), u"5:4"_s);
    EXPECT_EQ(aspectName(1000, 1000), u"1:1"_s);
    // The longer side is capped at 2560 and the other follows: 2160 * 2560 / 3840 = 1440. Smaller
    // screens keep their size, and a zero size falls back to 1920 x 1080.
    EXPECT_EQ(wallpaperIdealSize(3840, 2160), (WallpaperSize{2560, 1440, u"16:9"_s}));
    EXPECT_EQ(wallpaperIdealSize(1280, 1024), (WallpaperSize{1280, 1024, u"5:4"_s}));
    EXPECT_EQ(wallpaperIdealSize(0, 0), (WallpaperSize{1920, 1080, u"16:9"_s}));
}

TEST(WallpaperFiles, acceptsOnlyPngsOfTheStoredSize)
{
    const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    const QString message = u"Papel de parede inválido."_s;
    // 8 + 25 = 33 bytes, the length of a signature and an IHDR chunk. Zeros pass after the
    // signature, so this check does not read the header fields.
    const QByteArray smallest = signature + QByteArray(25, '\0');
    EXPECT_EQ(test::formatErrorOf([&] { WallpaperFiles::validate(smallest); }), u"<no error>"_s);
    EXPECT_EQ(test::formatErrorOf([&] { WallpaperFiles::validate(smallest.chopped(1)); }), message);
    EXPECT_EQ(test::formatErrorOf([&] { WallpaperFiles::validate(QByteArray(40, 'x')); }), message);
    // 8 + kMaxBytes - 7 is one byte over the limit, with a correct signature, so size is the only
    // reason to refuse.
    EXPECT_EQ(test::formatErrorOf([&] {
                  WallpaperFiles::validate(signature + QByteArray(WallpaperFiles::kMaxBytes - 7, '\0'));
              }),
              message);
    // The first picture is valid, so the refusal shows that make() checks the second one too.
    EXPECT_EQ(test::formatErrorOf([&] { (void)WallpaperFiles::make(smallest, QByteArray(40, 'x')); }),
              message);
}

} // namespace
} // namespace tirven
