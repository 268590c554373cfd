// The small texts of the friends list and the chat: the row's time, the avatar's letters, the
// day separators and the unread pill.
#include "ui/pages/online/network_text.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

TEST(NetworkTextTest, listTimeByDistanceInCalendarDays)
{
    const DateTime now = DateTime::local(2026, 3, 7, 10, 5);
    const struct {
        DateTime at;
        QString expected;
    } cases[] = {
        {DateTime::local(2026, 3, 7, 0, 1), u"00:01"_s},
        {DateTime::local(2026, 3, 7, 23, 30), u"23:30"_s}, // later today
        {DateTime::local(2026, 3, 9, 8, 0), u"08:00"_s}, // in the future
        {DateTime::local(2026, 3, 6, 23, 59), u"Ontem"_s},
        {DateTime::local(2026, 3, 6, 0, 0), u"Ontem"_s},
        {DateTime::local(2026, 3, 5, 23, 59), u"05/03"_s},
        {DateTime::local(2026, 1, 1, 0, 0), u"01/01"_s},
        {DateTime::local(2025, 3, 3, 12, 0), u"03/03/25"_s},
        {DateTime::local(2009, 12, 31, 12, 0), u"31/12/09"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(listTime(c.at, now), c.expected) << c.at.toIso().toStdString();
    // Just after midnight the evening before is yesterday, not a time of today.
    EXPECT_EQ(listTime(DateTime::local(2026, 3, 6, 23, 59), DateTime::local(2026, 3, 7, 0, 1)), u"Ontem"_s);
}

TEST(NetworkTextTest, initialsOfFirstAndLastWord)
{
    const struct {
        QString name;
        QString expected;
    } cases[] = {
        {u"  ana maria de souza  "_s, u"AS"_s},
        {u"Zé"_s, u"Z"_s},
        {u""_s, u"?"_s},
        {u" \t\n "_s, u"?"_s},
        {u"joão\tsilva"_s, u"JS"_s},
        {u"élio ávila"_s, u"ÉÁ"_s},
        // A letter outside the basic plane stays whole.
        {u"\U0001D4D0na bia"_s, u"\U0001D4D0B"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(friendInitials(c.name), c.expected) << c.name.toStdString();
}

TEST(NetworkTextTest, dayLabelsAndUnreadPill)
{
    const QDate today(2026, 3, 7);
    EXPECT_EQ(chatDayLabel(today, today), u"Hoje"_s);
    EXPECT_EQ(chatDayLabel(QDate(2026, 3, 6), today), u"Ontem"_s);
    EXPECT_EQ(chatDayLabel(QDate(2026, 3, 5), today), u"05/03/2026"_s);
    EXPECT_EQ(chatDayLabel(QDate(2025, 12, 31), today), u"31/12/2025"_s);

    EXPECT_EQ(unreadPillText(1), u"1"_s);
    EXPECT_EQ(unreadPillText(99), u"99"_s);
    EXPECT_EQ(unreadPillText(100), u"99+"_s);
    EXPECT_EQ(unreadPillText(150), u"99+"_s);
}

} // namespace
} // namespace tirven
