// The conversations of one signed-in account with all its friends, and the cursor up to which
// the service's message stream has been applied. Each conversation stays sorted by creation
// (ties by server id, an unsent message last) and holds at most the newest kMaxMessages.
#pragma once

#include "domain/online/chat_message.h"

#include <QMap>

#include <functional>

namespace tirven {

class ChatBook {
public:
    static constexpr qsizetype kMaxMessages = 3'000;
    /** Where a message without server id sorts among messages of the same instant. */
    static constexpr qint64 kUnsentOrder = qint64{1} << 52;

    explicit ChatBook(QString owner = {});

    /** The account's own friend code. */
    [[nodiscard]] const QString &owner() const { return _owner; }
    [[nodiscard]] qint64 cursor() const { return _cursor; }
    void setCursor(qint64 cursor) { _cursor = cursor; }
    /** Friend code -> messages, oldest first. No conversation is empty. */
    [[nodiscard]] const QMap<QString, QList<ChatMessage>> &conversations() const { return _conversations; }

    /** Replaces a conversation (a reader's), then sorts and trims it; an empty one is dropped. */
    void putConversation(const QString &friendCode, QList<ChatMessage> messages);

    ChatChanges apply(const QList<ChatUpdate> &updates);
    void add(ChatMessage message);
    /** Replaces this account's own message `key` by `change`; false when there is none. */
    bool update(const QString &friendCode, const QString &key, ChatMessage change);
    /** Marks the incoming unread messages read at `atMs`; the highest server id among them. */
    std::optional<qint64> markRead(const QString &friendCode, qint64 atMs);

    [[nodiscard]] int unread(const QString &friendCode) const;
    [[nodiscard]] int totalUnread() const;
    /** This account's messages not yet accepted and not failed, oldest first. */
    [[nodiscard]] QList<ChatMessage> pending() const;
    [[nodiscard]] QList<ChatMessage> conversation(const QString &friendCode) const;
    [[nodiscard]] std::optional<ChatMessage> last(const QString &friendCode) const;
    void forget(const QString &friendCode);

    /**
     * Drops messages for which `drop` is true, `limit` at most, oldest first across all
     * conversations. Gives the number dropped.
     */
    qsizetype dropOldest(const std::function<bool(const ChatMessage &)> &drop, qsizetype limit);

    friend bool operator==(const ChatBook &, const ChatBook &) = default;

private:
    static void sortAndTrim(QList<ChatMessage> &messages);

    QString _owner;
    qint64 _cursor = 0;
    QMap<QString, QList<ChatMessage>> _conversations;
};

/** A message whose loss costs nothing here: accepted by the service (which keeps the history)
 *  and either this account's own or already read. Never a pending, failed or unread one. */
[[nodiscard]] bool isSettledChatMessage(const ChatMessage &message);

} // namespace tirven
