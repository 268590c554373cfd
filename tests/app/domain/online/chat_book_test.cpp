// Chat texts and keys, and the conversation book: merging the service's updates, order and
// size of each conversation, read marks and what waits to be sent.
#include "domain/online/chat_book.h"

#include "support/failures.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Pins the order of the cleaning steps: line ends become a line feed, other controls except tab
// go, the ends are trimmed, and only then is the length checked. Text that ends up empty or too
// long gives nullopt, never a shortened text.
TEST(ChatText, cleanChatTextRows)
{
    const QString emoji = u"😀"_s; // one code point, two UTF-16 units
    struct Row {
        const char *name;
        QString in;
        std::optional<QString> out;
    };
    const QList<Row> rows{
        {"line ends and controls", u"a\r\nb\rc\u0000d\u0007e"_s, u"a\nb\ncde"_s},
        {"tab and line feed stay inside", u"  a\tb\nc  "_s, u"a\tb\nc"_s},
        {"DEL and escape go", u"x\u007Fy\u001Bz"_s, u"xyz"_s},
        {"controls at the ends leave the trim to the spaces", u"\u0001 oi \u0002"_s, u"oi"_s},
        {"only spaces and controls", u"  \r\n\u0003\t  \u0000"_s, std::nullopt},
        {"empty", u""_s, std::nullopt},
        {"2000 emoji", emoji.repeated(2'000), emoji.repeated(2'000)},
        {"2001 emoji", emoji.repeated(2'001), std::nullopt},
        {"2000 letters after trimming", u" "_s + u"a"_s.repeated(2'000) + u"\r\n"_s, u"a"_s.repeated(2'000)},
        {"2001 letters", u"a"_s.repeated(2'001), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cleanChatText(row.in), row.out);
    }
}

TEST(ChatText, newKeysAreTwentyTwoUrlSafeCharactersAndDiffer)
{
    static const QRegularExpression shape(u"^[A-Za-z0-9_-]{22}$"_s);
    // Two hundred draws expose a constant or quickly repeating generator; they do not prove that
    // keys can never collide.
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString key = newChatKey();
        EXPECT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 200);
}

// Pins the precedence of the states. The failed flag wins over everything, even a read instant;
// after it come read, delivered, and sent, which needs a server id. With none of these the message
// is pending.
TEST(ChatText, statusFollowsTheMessage)
{
    const ChatMessage base{.key = u"k"_s, .mine = true};
    EXPECT_EQ(base.status(), ChatStatus::pending);
    EXPECT_EQ(base.copyWith(true).status(), ChatStatus::failed);
    ChatMessage sent = base;
    sent.serverId = 4;
    EXPECT_EQ(sent.status(), ChatStatus::sent);
    sent.deliveredMs = 10;
    EXPECT_EQ(sent.status(), ChatStatus::delivered);
    sent.readMs = 11;
    EXPECT_EQ(sent.status(), ChatStatus::read);
    EXPECT_EQ(sent.copyWith(true).status(), ChatStatus::failed);
}

// Builds an update from a friend, with sequence equal to the id. It leaves mine at its default,
// which the tests rely on to mean the other side wrote it, and sets no read instant, so the
// message arrives unread.
ChatUpdate incoming(qint64 id, const QString &key, qint64 createdMs, const QString &from = u"BIA"_s)
{
    return ChatUpdate{.serverId = id,
                      .sequence = id,
                      .key = key,
                      .friendCode = from,
                      .text = u"msg "_s + key,
                      .createdMs = createdMs};
}

// Builds a message of the user's own without a server id, so it counts as pending until an update
// brings one or it is marked failed.
ChatMessage own(const QString &key, qint64 createdMs, const QString &to = u"BIA"_s)
{
    return ChatMessage{
        .key = key, .friendCode = to, .mine = true, .text = u"eu "_s + key, .createdMs = createdMs};
}

TEST(ChatBookApply, echoOfOwnMessageGivesItsIdAndKeepsItsText)
{
    ChatBook book(u"ANA"_s);
    book.add(own(u"k1"_s, 1'000).copyWith(true));
    // The echo carries no text, so it has to be matched to the stored message by key and side. The
    // match fills in the id, replaces the creation time 1'000 with 1'005, and clears the failed
    // mark set above.
    const ChatChanges changes = book.apply({ChatUpdate{.serverId = 7,
                                                       .key = u"k1"_s,
                                                       .friendCode = u"BIA"_s,
                                                       .mine = true,
                                                       .createdMs = 1'005,
                                                       .deliveredMs = 1'010}});
    EXPECT_TRUE(changes.changed);
    EXPECT_TRUE(changes.newUnread.isEmpty());
    const QList<ChatMessage> messages = book.conversation(u"BIA"_s);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].serverId, 7);
    EXPECT_EQ(messages[0].text, u"eu k1"_s);
    EXPECT_EQ(messages[0].createdMs, 1'005);
    EXPECT_EQ(messages[0].deliveredMs, 1'010);
    EXPECT_FALSE(messages[0].failed);
    EXPECT_TRUE(book.pending().isEmpty());

    // A later update without instants keeps the ones already known.
    book.apply({ChatUpdate{
        .serverId = 7, .key = u"k1"_s, .friendCode = u"BIA"_s, .mine = true, .createdMs = 1'005}});
    EXPECT_EQ(book.conversation(u"BIA"_s)[0].deliveredMs, 1'010);
}

TEST(ChatBookApply, sameKeyFromTheFriendIsAnotherMessage)
{
    ChatBook book(u"ANA"_s);
    book.add(own(u"k"_s, 1'000));
    const ChatChanges changes = book.apply({incoming(3, u"k"_s, 2'000)});
    EXPECT_EQ(changes.newUnread, QSet<QString>{u"BIA"_s});
    const QList<ChatMessage> messages = book.conversation(u"BIA"_s);
    // Stops the test before the indexing below if the two messages were merged.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].mine);
    // Had the key alone decided identity, the user's message would have taken id 3 from the
    // friend's update.
    EXPECT_FALSE(messages[0].serverId);
    EXPECT_FALSE(messages[1].mine);
    EXPECT_EQ(book.unread(u"BIA"_s), 1);
}

TEST(ChatBookApply, updatesWithoutTextForUnknownMessagesAddNothing)
{
    ChatBook book(u"ANA"_s);
    ChatUpdate textless = incoming(1, u"x"_s, 5);
    // Without text there is nothing to store for a message the book does not know, so not even an
    // empty conversation may appear.
    textless.text.reset();
    const ChatChanges changes = book.apply({textless});
    EXPECT_FALSE(changes.changed);
    EXPECT_TRUE(book.conversations().isEmpty());

    ChatUpdate alreadyRead = incoming(2, u"y"_s, 6);
    // A message already read when it arrives is stored and reported as a change, but must not
    // raise an unread count.
    alreadyRead.readMs = 7;
    const ChatChanges read = book.apply({alreadyRead});
    EXPECT_TRUE(read.changed);
    EXPECT_TRUE(read.newUnread.isEmpty());
    EXPECT_EQ(book.totalUnread(), 0);
}

TEST(ChatBookOrder, sortedByCreationWithUnsentLastAndTrimmedToTheNewest)
{
    ChatBook book(u"ANA"_s);
    book.add(own(u"unsent"_s, 5'000));
    book.apply(
        {incoming(9, u"late"_s, 6'000), incoming(8, u"same"_s, 5'000), incoming(1, u"early"_s, 1'000)});
    QStringList keys;
    for (const ChatMessage &message : book.conversation(u"BIA"_s))
        keys << message.key;
    // Creation time decides first. "same" and "unsent" share 5'000, and in that tie the message
    // with a server id goes first; "late" at 6'000 still follows the unsent one.
    EXPECT_EQ(keys, (QStringList{u"early"_s, u"same"_s, u"unsent"_s, u"late"_s}));

    ChatBook full(u"ANA"_s);
    QList<ChatUpdate> updates;
    for (int i = 0; i < ChatBook::kMaxMessages; ++i)
        updates.append(incoming(i + 1, u"m%1"_s.arg(i), 1'000 + i));
    full.apply(updates);
    ASSERT_EQ(full.conversation(u"BIA"_s).size(), ChatBook::kMaxMessages);
    // One message over the limit pushes out the oldest, m0, so the conversation now starts at m1
    // and keeps its size.
    full.apply({incoming(99'999, u"newest"_s, 999'999)});
    const QList<ChatMessage> kept = full.conversation(u"BIA"_s);
    ASSERT_EQ(kept.size(), ChatBook::kMaxMessages);
    EXPECT_EQ(kept.first().key, u"m1"_s);
    EXPECT_EQ(kept.last().key, u"newest"_s);
}

TEST(ChatBookRead, markReadMarksIncomingOnlyAndGivesTheHighestId)
{
    ChatBook book(u"ANA"_s);
    book.add(own(u"mine"_s, 1));
    // An incoming message without a server id. It counts as unread and gets marked, but has no id
    // to offer for the highest one.
    ChatMessage noId{.key = u"noid"_s, .friendCode = u"BIA"_s, .text = u"?"_s, .createdMs = 50};
    book.putConversation(u"BIA"_s, book.conversation(u"BIA"_s) << noId);
    book.apply({incoming(12, u"a"_s, 10), incoming(30, u"b"_s, 20), incoming(5, u"c"_s, 1, u"CAU"_s)});
    EXPECT_EQ(book.unread(u"BIA"_s), 3);
    EXPECT_EQ(book.totalUnread(), 4);

    // Returns the highest id among the newly marked messages: 12 and 30 give 30. CAU's message
    // stays unread, which leaves the total at 1.
    EXPECT_EQ(book.markRead(u"BIA"_s, 777), 30);
    EXPECT_EQ(book.unread(u"BIA"_s), 0);
    EXPECT_EQ(book.totalUnread(), 1);
    for (const ChatMessage &message : book.conversation(u"BIA"_s))
        EXPECT_EQ(message.readMs, message.mine ? std::nullopt : std::optional<qint64>(777))
            << message.key.toStdString();
    // With nothing left to mark there is no id to return; an unknown friend gives the same answer.
    EXPECT_EQ(book.markRead(u"BIA"_s, 800), std::nullopt);
    EXPECT_EQ(book.markRead(u"NINGUEM"_s, 800), std::nullopt);
}

TEST(ChatBookPending, pendingAcrossConversationsOldestFirstWithoutFailed)
{
    ChatBook book(u"ANA"_s);
    book.add(own(u"b2"_s, 30, u"BIA"_s));
    book.add(own(u"c1"_s, 10, u"CAU"_s));
    book.add(own(u"b1"_s, 20, u"BIA"_s).copyWith(true));
    QStringList keys;
    for (const ChatMessage &message : book.pending())
        keys << message.key;
    // Ordered by creation time across friends, so c1 at 10 comes before b2 at 30. b1 at 20 is left
    // out because it failed.
    EXPECT_EQ(keys, (QStringList{u"c1"_s, u"b2"_s}));

    // Replacing the failed copy with a fresh one puts b1 back among the pending. An unknown key or
    // friend makes update return false instead of adding the message.
    EXPECT_TRUE(book.update(u"BIA"_s, u"b1"_s, own(u"b1"_s, 20)));
    EXPECT_EQ(book.pending().size(), 3);
    EXPECT_FALSE(book.update(u"BIA"_s, u"nada"_s, own(u"nada"_s, 1)));
    EXPECT_FALSE(book.update(u"ZED"_s, u"b1"_s, own(u"b1"_s, 1)));

    EXPECT_EQ(book.last(u"BIA"_s)->key, u"b2"_s);
    book.forget(u"BIA"_s);
    EXPECT_FALSE(book.last(u"BIA"_s));
    EXPECT_TRUE(book.conversation(u"BIA"_s).isEmpty());
}

TEST(ChatBookTrim, dropOldestTakesOnlyWhatTheRuleAllowsOldestFirstAcrossFriends)
{
    ChatBook book(u"ANA"_s);
    book.apply({incoming(1, u"b1"_s, 10), incoming(2, u"c1"_s, 15, u"CAU"_s), incoming(3, u"b2"_s, 20),
                incoming(4, u"c2"_s, 25, u"CAU"_s)});
    book.markRead(u"BIA"_s, 100);
    book.markRead(u"CAU"_s, 100);
    book.add(own(u"pendente"_s, 5));
    // Added after markRead, so it is still unread and the rule protects it.
    book.apply({incoming(5, u"nova"_s, 30)});

    // Candidates by age are b1 (10), c1 (15), b2 (20) and c2 (25), and the first three go.
    // "pendente" at 5 is older than all of them but stays, since it is not yet sent.
    EXPECT_EQ(book.dropOldest(isSettledChatMessage, 3), 3);
    QStringList left;
    for (const auto &messages : book.conversations())
        for (const ChatMessage &message : messages)
            left << message.key;
    EXPECT_EQ(left, (QStringList{u"pendente"_s, u"nova"_s, u"c2"_s}));

    // The result is the number really dropped, here 1 of the 10 asked for. Losing its last message
    // also removes CAU's entry from the book.
    EXPECT_EQ(book.dropOldest(isSettledChatMessage, 10), 1);
    EXPECT_FALSE(book.conversations().contains(u"CAU"_s));
    EXPECT_EQ(book.dropOldest(isSettledChatMessage, 10), 0);
}

} // namespace
} // namespace tirven
