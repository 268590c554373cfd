// The conversation file: its exact text, what an old, damaged, foreign or newer file reads as,
// and a book far larger than the protection allows still written so that it opens again.
#include "data/online/chat_file.h"

#include "base/errors.h"
#include "data/protected_text_store.h"
#include "support/failures.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// Seals with a fixed header and applies the host's size rule both ways, as the real one does.
class ChatFakeProtector final : public DataProtector {
public:
    // The size is checked before the 64 header bytes are added. A text just under kMaxBytes
    // therefore seals without complaint, yet its sealed form is too long for unprotect.
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override
    {
        checkSize(bytes);
        co_return QByteArray(64, '#') + bytes;
    }
    // Here the limit covers the header too, so the longest content that can be opened again is
    // kMaxBytes minus 64 bytes.
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override
    {
        checkSize(bytes);
        if (!bytes.startsWith(QByteArray(64, '#')))
            throw Error(u"O Windows não abriu a sessão protegida."_s);
        co_return bytes.mid(64);
    }

private:
    // Empty input is refused as well as oversized input; exactly kMaxBytes still passes.
    static void checkSize(const QByteArray &bytes)
    {
        if (bytes.isEmpty() || bytes.size() > kMaxBytes)
            throw Error(u"Tamanho inválido."_s);
    }
};

// The three messages cover the forms a row can take in the file: sent with all its times, failed
// without a server id, and received without delivery or reading times. The tests compare against
// this exact content, so a change here must be carried into the expected JSON.
ChatBook sampleChatBook()
{
    ChatBook book(u"ANA1"_s);
    book.setCursor(42);
    book.add(ChatMessage{.key = u"k-eu"_s,
                         .friendCode = u"BIA2"_s,
                         .serverId = 7,
                         .mine = true,
                         .text = u"oi\n\"tudo\" bem? ção"_s,
                         .createdMs = 1'772'874'000'123,
                         .deliveredMs = 1'772'874'000'200,
                         .readMs = 1'772'874'000'300});
    book.add(ChatMessage{.key = u"k-falha"_s,
                         .friendCode = u"BIA2"_s,
                         .mine = true,
                         .text = u"x"_s,
                         .createdMs = 1'772'874'000'400,
                         .failed = true});
    book.add(ChatMessage{
        .key = u"k-dela"_s, .friendCode = u"CAU3"_s, .serverId = 9, .text = u"olá"_s, .createdMs = 5});
    return book;
}

TEST(ChatFile, fileNameKeepsOnlyAsciiLettersAndDigitsOfTheCode)
{
    EXPECT_EQ(chatFileName(u"ANA123"_s), u"conversas-ANA123.json"_s);
    // Hyphen, slashes, dots, space, backslash and the accented letter all drop out, leaving
    // "ab9x". No path separator from a code can reach the file name.
    EXPECT_EQ(chatFileName(u"a-b/../ç 9\\x"_s), u"conversas-ab9x.json"_s);
}

TEST(ChatFile, writesItsKeysInOrderAndReadsBackTheSameBook)
{
    const ChatBook book = sampleChatBook();
    // A missing id or time is written as null, while "falhou" appears only on the message that
    // failed. Accented letters stay as they are; the line break and the quotes are escaped.
    EXPECT_EQ(
        toJsonText(toJson(book)),
        uR"({"formato":1,"dono":"ANA1","cursor":42,"conversas":{"BIA2":[)"
        uR"({"chave":"k-eu","id":7,"minha":true,"texto":"oi\n\"tudo\" bem? ção","criadaEm":1772874000123,"entregueEm":1772874000200,"lidaEm":1772874000300},)"
        uR"({"chave":"k-falha","id":null,"minha":true,"texto":"x","criadaEm":1772874000400,"entregueEm":null,"lidaEm":null,"falhou":true}],)"
        uR"("CAU3":[{"chave":"k-dela","id":9,"minha":false,"texto":"olá","criadaEm":5,"entregueEm":null,"lidaEm":null}]}})"_s);
    EXPECT_EQ(chatBookFromJson(u"ANA1"_s, toJson(book)), book);
}

TEST(ChatFile, roundTripThroughTheProtectedStore)
{
    test::TempDir dir;
    ProtectedTextStore store(dir.file(u"conversas-ANA1.json"_s), std::make_shared<ChatFakeProtector>());
    ChatBook book = sampleChatBook();
    // chatFileText may remove messages from the book it is given. The comparison below therefore
    // uses a fresh sample, which also shows that a small book loses nothing.
    test::syncWait(store.write(chatFileText(book).text));
    EXPECT_TRUE(dir.read(u"conversas-ANA1.json"_s).startsWith(R"({"protegido":"windows")"));
    const std::optional<QString> text = test::syncWait(store.read());
    ASSERT_TRUE(text);
    EXPECT_EQ(chatBookFromText(u"ANA1"_s, *text), sampleChatBook());
}

TEST(ChatFile, readingRows)
{
    // These three members are enough for a message to be read. In the rows that expect an empty
    // result, this valid message must vanish because of the file around it.
    const QString message = uR"({"chave":"k","texto":"t","criadaEm":5})"_s;
    // Supplies a valid format and owner, so that a row built with it can fail only through the
    // rest of its content.
    const auto file = [](const QString &rest) -> QString {
        return uR"({"formato":1,"dono":"ANA",)"_s + rest + u"}"_s;
    };
    struct Row {
        const char *name;
        QString text;
        /** Messages read, as "friend:key" in order, or the refusal. */
        QString expected;
        // Rows that leave this out expect 0, which is also what a negative or a real cursor reads
        // as.
        qint64 cursor = 0;
    };
    // There are two ways to fail. A missing, zero or textual format, or another owner, gives an
    // empty book; a newer format or broken JSON throws. Damage inside a conversation costs only
    // the elements concerned: of the six in "B", just "ok" remains.
    const QList<Row> rows{
        {"not an object", u"[1]"_s, u""_s},
        {"format as a string", uR"({"formato":"1","dono":"ANA","conversas":{"B":[)"_s + message + u"]}}"_s,
         u""_s},
        {"format missing", uR"({"dono":"ANA","conversas":{"B":[)"_s + message + u"]}}"_s, u""_s},
        {"format 0", uR"({"formato":0,"dono":"ANA","conversas":{"B":[)"_s + message + u"]}}"_s, u""_s},
        {"newer format", uR"({"formato":2,"dono":"ANA"})"_s, u"Conversas de uma versão mais nova."_s},
        {"another owner", uR"({"formato":1,"dono":"OUTRO","conversas":{"B":[)"_s + message + u"]}}"_s, u""_s},
        {"no JSON at all", u"{\"formato\":1,"_s, u"Conversas ilegíveis."_s},
        {"cursor kept", file(uR"("cursor":12,"conversas":{"B":[)"_s + message + u"]}"_s), u"B:k"_s, 12},
        {"negative cursor", file(uR"("cursor":-3,"conversas":{})"_s), u""_s, 0},
        {"real cursor", file(uR"("cursor":3.5)"_s), u""_s, 0},
        {"conversations not an object", file(uR"("cursor":4,"conversas":[])"_s), u""_s, 4},
        {"damaged elements skipped",
         file(uR"("conversas":{"B":[{"chave":1,"texto":"t","criadaEm":1},{"chave":"a","criadaEm":1},)"
              uR"({"chave":"b","texto":"t","criadaEm":"1"},{"chave":"c","texto":"t","criadaEm":1.5},7,)"
              uR"({"chave":"ok","texto":"t","criadaEm":2}],"C":"nada","D":[]})"_s),
         u"B:ok"_s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString got;
        try {
            const ChatBook book = chatBookFromText(u"ANA"_s, row.text);
            QStringList keys;
            for (auto it = book.conversations().cbegin(); it != book.conversations().cend(); ++it)
                for (const ChatMessage &m : *it)
                    keys << it.key() + u":"_s + m.key;
            got = keys.join(u' ');
            // Reached only when nothing was thrown, so the rows that expect a refusal check the
            // message alone.
            EXPECT_EQ(book.cursor(), row.cursor);
            // The owner is the one asked for, even when the file names "OUTRO".
            EXPECT_EQ(book.owner(), u"ANA"_s);
        } catch (const FormatError &error) {
            got = error.message();
        }
        EXPECT_EQ(got, row.expected);
    }
}

TEST(ChatFile, loosePartsOfAMessageReadAsAbsent)
{
    // Every optional member has a wrong kind or is null, and each falls back to its default: the
    // text "9" is not taken as an id, nor the text "true" as a flag. The key, the text and the
    // creation time are not forgiven this way; without a valid one the message is skipped, as the
    // rows above show.
    const Json value = Json::parse(
        R"({"chave":"k","texto":"t","criadaEm":5,"id":"9","minha":"true","falhou":"true","entregueEm":1.5,"lidaEm":null})");
    const std::optional<ChatMessage> message = chatMessageFromJson(u"B"_s, value);
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, (ChatMessage{.key = u"k"_s, .friendCode = u"B"_s, .text = u"t"_s, .createdMs = 5}));
}

ChatBook grownChatBook()
{
    // Three friends with 3,000 messages each, a long text every tenth one; all read and
    // accepted, except a few that must survive any trimming.
    ChatBook book(u"ANA"_s);
    // Runs on across the three friends, so no server id repeats between conversations.
    qint64 id = 0;
    for (const QString &code : {u"BIA"_s, u"CAU"_s, u"DUDA"_s}) {
        QList<ChatUpdate> updates;
        for (int i = 0; i < ChatBook::kMaxMessages; ++i) {
            ++id;
            // Creation times are a second apart and id % 3 adds at most 2 ms, so they still follow
            // i: for i = 1 and id = 2 the time is 1,001,002. Each long text takes 1,000 bytes in
            // UTF-8, and 300 of them for each friend make about 900,000 bytes in all.
            updates.append(ChatUpdate{.serverId = id,
                                      .key = u"%1-%2"_s.arg(code).arg(i),
                                      .friendCode = code,
                                      .mine = i % 2 == 0,
                                      .text = i % 10 == 0 ? u"ã"_s.repeated(500) : u"mensagem %1"_s.arg(i),
                                      .createdMs = 1'000'000 + i * 1'000 + id % 3,
                                      .readMs = 2'000'000'000});
        }
        book.apply(updates);
    }
    // Old enough to be dropped to make room, were they droppable; new enough to stay among the
    // newest 3,000 of their conversation.
    const qint64 middle = 1'000'000 + 1'500 * 1'000;
    // Sent by the owner, with no server id and not marked as failed: this is what pending()
    // counts. The next message differs in its failed flag and is not counted.
    book.add(ChatMessage{.key = u"pendente"_s,
                         .friendCode = u"BIA"_s,
                         .mine = true,
                         .text = u"espera"_s,
                         .createdMs = middle});
    book.add(ChatMessage{.key = u"falhou"_s,
                         .friendCode = u"CAU"_s,
                         .mine = true,
                         .text = u"não"_s,
                         .createdMs = middle,
                         .failed = true});
    // A received message without readMs is unread. Its server id lies far above the ids given out
    // in the loop, so it matches none of them.
    book.putConversation(u"DUDA"_s,
                         book.conversation(u"DUDA"_s) << ChatMessage{.key = u"nao-lida"_s,
                                                                     .friendCode = u"DUDA"_s,
                                                                     .serverId = 1'000'000,
                                                                     .text = u"veja"_s,
                                                                     .createdMs = middle});
    return book;
}

TEST(ChatFile, grownBookIsTrimmedToFitAndOpensAgain)
{
    test::TempDir dir;
    ProtectedTextStore store(dir.file(u"conversas-ANA.json"_s), std::make_shared<ChatFakeProtector>());
    ChatBook book = grownChatBook();
    // The copy must be taken before chatFileText, which trims the book in place; afterwards the
    // full conversations would be gone.
    const ChatBook before = book;
    const ChatFileText file = chatFileText(book);
    EXPECT_GT(file.dropped, 0);
    // The limit counts UTF-8 bytes, not characters: each "ã" is one character but two bytes.
    EXPECT_LE(file.text.toUtf8().size(), kMaxChatFileBytes);
    test::syncWait(store.write(file.text));

    const std::optional<QString> text = test::syncWait(store.read());
    ASSERT_TRUE(text);
    const ChatBook read = chatBookFromText(u"ANA"_s, *text);
    // The caller's book and the file must agree after trimming, or memory would still show
    // messages that the next start no longer finds.
    EXPECT_EQ(read, book);
    // What stays is the newest of each conversation, and every message that is not settled.
    for (const QString &code : {u"BIA"_s, u"CAU"_s, u"DUDA"_s}) {
        SCOPED_TRACE(code.toStdString());
        const QList<ChatMessage> kept = read.conversation(code);
        // last() must not be called on an empty list, so the test stops here if a conversation was
        // trimmed away entirely.
        ASSERT_FALSE(kept.isEmpty());
        EXPECT_EQ(kept.last(), before.conversation(code).last());
        const QList<ChatMessage> all = before.conversation(code);
        EXPECT_EQ(kept.mid(kept.size() - 10), all.mid(all.size() - 10));
    }
    EXPECT_EQ(read.pending().size(), 1);
    // The failed message dates from 2,500,000. Being first means that every settled message before
    // it was dropped while it stayed, so trimming passes over it instead of stopping there.
    EXPECT_EQ(read.conversation(u"CAU"_s).first().key, u"falhou"_s);
    EXPECT_EQ(read.unread(u"DUDA"_s), 1);
}

TEST(ChatFile, bookThatCannotFitIsRefusedAndTheFileKept)
{
    test::TempDir dir;
    ProtectedTextStore store(dir.file(u"conversas-ANA.json"_s), std::make_shared<ChatFakeProtector>());
    ChatBook small = sampleChatBook();
    test::syncWait(store.write(chatFileText(small).text));
    const QByteArray kept = dir.read(u"conversas-ANA.json"_s);

    // Unread messages are never dropped to make room.
    ChatBook book(u"ANA"_s);
    QList<ChatUpdate> updates;
    // Sixty texts of 2,000 euro signs, three bytes each, come to 360,000 bytes. All are received
    // and unread, so none can be dropped to bring the size down.
    for (int i = 0; i < 60; ++i)
        updates.append(ChatUpdate{.serverId = i + 1,
                                  .key = u"u%1"_s.arg(i),
                                  .friendCode = u"BIA"_s,
                                  .text = u"€"_s.repeated(2'000),
                                  .createdMs = i});
    book.apply(updates);
    QString refusal;
    // If nothing is thrown the refusal stays empty and the comparison below fails.
    try {
        (void)chatFileText(book);
    } catch (const RangeError &error) {
        refusal = error.message();
    }
    EXPECT_EQ(refusal, u"As conversas não cabem no arquivo protegido."_s);
    // A refusal must leave the book whole: no message may be lost in an attempt that could not
    // succeed.
    EXPECT_EQ(book.unread(u"BIA"_s), 60);
    EXPECT_EQ(dir.read(u"conversas-ANA.json"_s), kept);
}

} // namespace
} // namespace tirven
