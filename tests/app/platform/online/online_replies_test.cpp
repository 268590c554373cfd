// Readers of the service's replies and the account file's content.
#include "platform/online/online_replies.h"

#include "base/errors.h"
#include "support/failures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Feeds hand-written JSON to the readers that turn the site's replies into values, and compares
// the writers' output as exact text. Accounts and friends are read strictly, so a missing required
// text fails the whole reply, while the community readers drop the entries they cannot use and
// keep the rest. The account file joins both directions: accountFileText writes a session and
// sessionFromAccountFile reads it back, giving nothing for content it does not accept.
Json json(const char *text)
{
    return parseJson(QString::fromUtf8(text));
}

TEST(OnlineReplies, accountRequiresItsTextsAndReadsFlagsStrictly)
{
    // The number 1 is not accepted as true, so the community flag reads as false, while a real
    // boolean is taken as it is.
    const OnlineAccount account = onlineAccountFromJson(json(
        R"({"nome":"Ana","email":"a@b.c","codigoAmigo":"K1","comunidade":1,"mostraTempo":true,"grupo":"g","grupoNome":"G"})"));
    EXPECT_EQ(account.name, u"Ana"_s);
    EXPECT_FALSE(account.community);
    EXPECT_TRUE(account.showsTime);
    EXPECT_EQ(account.group, u"g"_s);
    EXPECT_EQ(account.groupName, u"G"_s);

    // A missing text is named in the message. Input that is not an object, such as a list or null,
    // gets the general message instead.
    EXPECT_EQ(
        test::formatErrorOf([] { (void)onlineAccountFromJson(json(R"({"nome":"Ana","codigoAmigo":"K"})")); }),
        u"Campo ausente: email"_s);
    EXPECT_EQ(test::formatErrorOf([] { (void)onlineAccountFromJson(json("[]")); }),
              u"Resposta inválida do site."_s);
    EXPECT_EQ(test::formatErrorOf([] { (void)onlineAccountFromJson(Json()); }),
              u"Resposta inválida do site."_s);
}

TEST(OnlineReplies, groupNameNeedsATextGroup)
{
    // The argument is raw JSON placed after the last key, so a text needs its own quotes and 5
    // stands for a number.
    const auto read = [](const char *group) {
        return onlineAccountFromJson(json(
            QByteArray(QByteArray(R"({"nome":"A","email":"e","codigoAmigo":"c","grupoNome":"Turma","grupo":)")
                       + group + "}")
                .constData()));
    };
    // An empty text leaves the account without a group but keeps the group's name. A group that is
    // not a text loses the name as well.
    const OnlineAccount empty = read(R"("")");
    EXPECT_EQ(empty.group, std::nullopt);
    EXPECT_EQ(empty.groupName, u"Turma"_s);
    const OnlineAccount number = read("5");
    EXPECT_EQ(number.group, std::nullopt);
    EXPECT_EQ(number.groupName, std::nullopt);
}

TEST(OnlineReplies, accountWritesItsKeysInOrderAndReadsBack)
{
    const OnlineAccount account{
        .name = u"Ana"_s, .email = u"a@b.c"_s, .friendCode = u"K1"_s, .community = true};
    // Unset optionals are written as null rather than left out. The comparison is on text, so the
    // order of the keys is part of the check.
    EXPECT_EQ(
        toJsonText(toJson(account)),
        uR"({"nome":"Ana","email":"a@b.c","codigoAmigo":"K1","comunidade":true,"grupo":null,"grupoNome":null,"mostraTempo":false})"_s);
    EXPECT_EQ(onlineAccountFromJson(toJson(account)), account);
}

TEST(OnlineReplies, friendsHidingTheirTimeShowNoMinutesNorPresence)
{
    // The first friend hides the time, so the presence and minutes that the site sent anyway are
    // discarded. The second has no such flag, which counts as showing it. Of the second friend's
    // minutes, the text "9" and the fraction 1.5 are dropped, but the key "x" stays because keys
    // are not checked as dates. A sent list that is not a list reads as empty.
    const FriendsList list = friendsListFromJson(json(R"({"amigos":[
        {"nome":"Bia","codigo":"B","mostraTempo":false,"estudando":true,"minutosPorDia":{"2026-03-07":30}},
        {"nome":"Caio","codigo":"C","estudando":true,
         "minutosPorDia":{"2026-03-07":30,"x":5,"2026-03-08":"9","2026-03-09":1.5}}],
        "recebidos":[{"nome":"Duda","codigo":"D"}],"enviados":"nada"})"));
    ASSERT_EQ(list.friends.size(), 2);
    EXPECT_FALSE(list.friends[0].showsStudyTime);
    EXPECT_FALSE(list.friends[0].studying);
    EXPECT_TRUE(list.friends[0].minutesByDay.isEmpty());
    EXPECT_TRUE(list.friends[1].showsStudyTime);
    EXPECT_TRUE(list.friends[1].studying);
    EXPECT_EQ(list.friends[1].minutesByDay, (QHash<QString, int>{{u"2026-03-07"_s, 30}, {u"x"_s, 5}}));
    EXPECT_EQ(list.received, (QList<FriendPerson>{{.name = u"Duda"_s, .code = u"D"_s}}));
    EXPECT_TRUE(list.sent.isEmpty());
}

TEST(OnlineReplies, oneBadFriendElementFailsTheWholeList)
{
    // The first friend is complete and is still lost, because the second has no code.
    EXPECT_EQ(test::formatErrorOf([] {
                  (void)friendsListFromJson(json(R"({"amigos":[{"nome":"A","codigo":"a"},{"nome":"B"}]})"));
              }),
              u"Campo ausente: codigo"_s);
    EXPECT_EQ(test::formatErrorOf([] { (void)friendsListFromJson(json(R"({"recebidos":[3]})")); }),
              u"Resposta inválida do site."_s);
}

TEST(OnlineReplies, communityChartSkipsBadDays)
{
    // Two of the six entries survive. 2026 is not a leap year, so 29 February does not exist; 3.0
    // is parsed as a real number, not an integer; "12" is a text; and 7 is not an object. The mean
    // may have a fraction, as 7.5 shows, but the number of people may not.
    const CommunityChart chart = communityChartFromJson(json(R"({"dias":[
        {"dia":"2026-02-29","pessoas":3,"mediaMinutos":10},
        {"dia":"2026-03-01","pessoas":3,"mediaMinutos":12},
        {"dia":"2026-03-02","pessoas":3.0,"mediaMinutos":12},
        {"dia":"2026-03-03","pessoas":3,"mediaMinutos":"12"},
        7,
        {"dia":"2026-03-04","pessoas":2,"mediaMinutos":7.5}]})"));
    ASSERT_EQ(chart.days.size(), 2);
    EXPECT_EQ(chart.days[0].day, QDate(2026, 3, 1));
    EXPECT_EQ(chart.days[0].meanMinutes, 12.0);
    EXPECT_EQ(chart.days[1].meanMinutes, 7.5);
    EXPECT_TRUE(communityChartFromJson(json(R"({"dias":{}})")).days.isEmpty());
}

TEST(OnlineReplies, dayDetailKeepsSixSubjectsAndClampsTheRest)
{
    QByteArray subjects;
    for (int i = 0; i < 8; ++i)
        subjects += (i ? "," : "") + QByteArray(R"({"nome":"S)") + QByteArray::number(i)
            + R"(","pessoas":1,"mediaMinutos":)" + QByteArray::number(i) + "}";
    // The nameless "bad" entry comes first and does not use up one of the six places: S0 to S5 are
    // kept, and S6 and S7 are cut.
    const CommunityDayDetail detail = communityDayDetailFromJson(
        json(QByteArray(R"({"pessoas":9,"outras":{"porcentagem":140},"disciplinas":[{"nome":"bad"},)"
                        + subjects + "]}")
                 .constData()));
    EXPECT_EQ(detail.people, 9);
    // A share of 140 is limited to 100, and the -3 below is raised to 0.
    EXPECT_EQ(detail.otherPercent, 100.0);
    ASSERT_EQ(detail.subjects.size(), 6);
    EXPECT_EQ(detail.subjects.first().name, u"S0"_s);
    EXPECT_EQ(detail.subjects.last().name, u"S5"_s);
    // A count of people given as text becomes 0 instead of failing the reply.
    EXPECT_EQ(communityDayDetailFromJson(json(R"({"outras":{"porcentagem":-3},"pessoas":"9"})")),
              (CommunityDayDetail{.people = 0, .otherPercent = 0}));
}

TEST(OnlineReplies, studyUploadKeepsTheKeyOrder)
{
    // The second day sets only its date, and is still written with 0 minutes and an empty list of
    // subjects.
    const QList<StudiedDay> days{
        {.day = u"2026-03-07"_s, .minutes = 61, .subjects = {{.name = u"Química"_s, .minutes = 60}}},
        {.day = u"2026-03-08"_s}};
    EXPECT_EQ(
        toJsonText(studyUploadJson(days)),
        uR"({"dias":[{"dia":"2026-03-07","minutos":61,"disciplinas":[{"nome":"Química","minutos":60}]},{"dia":"2026-03-08","minutos":0,"disciplinas":[]}]})"_s);
}

TEST(OnlineReplies, accountFileRoundTripsAndRefusesOtherContent)
{
    const OnlineSession session{.token = u"t0k"_s,
                                .account = {.name = u"Ana"_s, .email = u"e"_s, .friendCode = u"K"_s}};
    const QString text = accountFileText(session);
    // The format number comes first, then the token and the account, whose keys follow the order
    // used by toJson.
    EXPECT_TRUE(text.startsWith(uR"({"formato":1,"token":"t0k","conta":{"nome":"Ana")"_s))
        << text.toStdString();
    const std::optional<OnlineSession> back = sessionFromAccountFile(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->token, u"t0k"_s);
    EXPECT_EQ(back->account, session.account);

    // These cover another format number, a token that is not a text, an incomplete or absent
    // account, a list in place of an object, and text that is not JSON. The reader returns nothing
    // instead of throwing, so a caller handles a damaged file as having no session.
    for (const QString &bad :
         {uR"({"formato":2,"token":"t","conta":{"nome":"A","email":"e","codigoAmigo":"c"}})"_s,
          uR"({"formato":1,"token":5,"conta":{"nome":"A","email":"e","codigoAmigo":"c"}})"_s,
          uR"({"formato":1,"token":"t","conta":{"nome":"A"}})"_s, uR"({"formato":1,"token":"t"})"_s, u"[1]"_s,
          u"não é json"_s, u""_s})
        EXPECT_EQ(sessionFromAccountFile(bad), std::nullopt) << bad.toStdString();
}

} // namespace
} // namespace tirven
