// Day keys read back into dates, and the comparison key of subject names.
#include "domain/online/online_keys.h"

#include "domain/insights/chart_compare.h"
#include "support/failures.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(OnlineKeys, parseDayKeyTakesOnlyRealDatesWrittenInFull)
{
    EXPECT_EQ(parseDayKey(u"2026-03-07"), QDate(2026, 3, 7));
    EXPECT_EQ(parseDayKey(u"2024-02-29"), QDate(2024, 2, 29));
    EXPECT_EQ(parseDayKey(u"0987-01-02"), QDate(987, 1, 2));
    // Each part must have its full width and name a real calendar day. The full-width digits are
    // here because QChar::isDigit accepts them, so a check built on it would let them through.
    for (const QString &bad :
         {u"2026-02-29"_s, u"2026-02-30"_s, u"2026-13-01"_s, u"2026-00-10"_s, u"2026-3-07"_s,
          u"2026-03-07 "_s, u"20260307"_s, u"2026-03-0x"_s, u"２０２６-03-07"_s, u""_s})
        EXPECT_EQ(parseDayKey(bad), std::nullopt) << bad.toStdString();
}

TEST(OnlineKeys, dayKeyPadsTheYearAndReadsBack)
{
    // The padding is what lets the key be read back, since parseDayKey refuses parts that are not
    // written in full.
    EXPECT_EQ(dayKey(QDate(987, 5, 3)), u"0987-05-03"_s);
    EXPECT_EQ(parseDayKey(dayKey(QDate(987, 5, 3))), QDate(987, 5, 3));
}

TEST(OnlineKeys, subjectKeyFoldsAccentsCaseAndBlanks)
{
    EXPECT_EQ(subjectKey(u"  Língua   Portuguesa"), u"lingua portuguesa"_s);
    EXPECT_EQ(subjectKey(u"ÇÃO"), u"cao"_s);
    // Tabs count as blanks, inner runs shrink to one space and the ends are trimmed. Unlike the
    // note search, this key also folds ñ.
    EXPECT_EQ(subjectKey(u"Ñandú Äpfel\tÜber "), u"nandu apfel uber"_s);
    EXPECT_EQ(subjectKey(u"Física"), subjectKey(u"FISICA"));
}

} // namespace
} // namespace tirven
