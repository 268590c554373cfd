// The online service's replies and the kept files: every reader over one decoded reply, the
// account file's text and the conversation file's text.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "base/json.h"
#include "data/online/chat_file.h"
#include "platform/online/online_replies.h"

#include <nlohmann/json.hpp>

namespace tirven::fuzz {

// The three parts do not depend on each other: text that is no JSON still reaches the conversation
// and account readers. Rereads of the program's own output stand outside accepts on purpose, so
// even a tirven::Error there becomes a finding.
void fuzzOnlineReplies(const QByteArray &input)
{
    Json reply;
    // The reply is parsed once and offered to every reader below. Each has its own accepts, so a
    // reply that is no account can still be a friends list or a chat page.
    if (accepts([&] { reply = parseJson(input); })) {
        OnlineAccount account;
        if (accepts([&] { account = onlineAccountFromJson(reply); })) {
            // A group name beside an empty "grupo" is not written back (the file has no group
            // then): the written form is the one that must stay.
            const OnlineAccount kept = onlineAccountFromJson(toJson(account));
            // The group name is left out of this field-by-field comparison because the first
            // rewrite may drop it.
            require(kept.name == account.name && kept.email == account.email
                        && kept.friendCode == account.friendCode && kept.group == account.group
                        && kept.community == account.community && kept.showsTime == account.showsTime,
                    "an account reads back as another account");
            // Whatever the first rewrite dropped is gone by now, so here full equality must hold.
            require(onlineAccountFromJson(toJson(kept)) == kept, "an account changes on a second pass");
        }
        FriendsList friends;
        // A refused list leaves friends to no check at all, since the loop runs only on
        // acceptance.
        if (accepts([&] { friends = friendsListFromJson(reply); }))
            for (const OnlineFriend &online : friends.friends)
                require(online.showsStudyTime || (online.minutesByDay.isEmpty() && !online.studying),
                        "a friend who hides the time shows minutes or presence");
        CommunityChart chart;
        if (accepts([&] { chart = communityChartFromJson(reply); }))
            for (const CommunityDay &day : chart.days)
                require(day.day.isValid(), "a community day without a date");
        CommunityDayDetail detail;
        if (accepts([&] { detail = communityDayDetailFromJson(reply); }))
            require(detail.subjects.size() <= 6 && detail.otherPercent >= 0 && detail.otherPercent <= 100,
                    "a day's detail outside its limits");
        ChatPage page;
        // The is_object test comes first because at() throws on other JSON types. An accepted page
        // without "mensagens" would throw as well, and that leaves the target as a finding.
        if (accepts([&] { page = chatPageFromJson(reply); }))
            require(reply.is_object() && qsizetype(reply.at("mensagens").size()) == page.updates.size(),
                    "a page of messages lost or gained an update");
    }
    ChatBook book;
    if (accepts([&] { book = chatBookFromText(QStringLiteral("ANA"), textOf(input)); })) {
        // The owner comes from the caller, not from the input, so an accepted file must carry
        // exactly the name passed in.
        require(book.owner() == QStringLiteral("ANA") && book.cursor() >= 0,
                "a conversation file read as another owner's");
        // A conversation with no messages must not be kept, so the lower bound is one message, not
        // zero.
        for (const QList<ChatMessage> &messages : book.conversations())
            require(!messages.isEmpty() && messages.size() <= ChatBook::kMaxMessages,
                    "a conversation outside its size");
        require(chatBookFromJson(QStringLiteral("ANA"), toJson(book)) == book,
                "a conversation file reads back as another book");
    }
    // This reader answers a refusal with an empty optional, so it runs without accepts and an
    // exception from it is a finding.
    const std::optional<OnlineSession> session = sessionFromAccountFile(textOf(input));
    if (session) {
        const std::optional<OnlineSession> again = sessionFromAccountFile(accountFileText(*session));
        // Testing again before its token matters twice: it guards this line, and because require
        // throws on failure the later dereferences may rely on it.
        require(again && again->token == session->token, "a kept session reads back with another token");
        // As above, a group name without a group is the one field a rewrite may drop.
        OnlineAccount expected = session->account;
        // With a group name but no group, the rewrite may lose the name, so the expected copy
        // loses it too. With a group present the name must survive.
        if (!expected.group)
            expected.groupName.reset();
        require(again->account == expected, "a kept session reads back as another session");
        // The second rewrite starts from an account already in written form, so nothing more may
        // be dropped and the accounts are compared whole.
        const std::optional<OnlineSession> third = sessionFromAccountFile(accountFileText(*again));
        require(third && third->account == again->account, "a kept session changes on a second pass");
    }
}

} // namespace tirven::fuzz
