// One chat message as this computer keeps it, the service's records of the message stream, and
// the rules for what may be sent: `cleanChatText` and the client key `newChatKey`. Instants are
// whole milliseconds since 1970-01-01 UTC.
#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tirven {

/** Derived from a message, never stored; in this order. */
enum class ChatStatus { pending, failed, sent, delivered, read };

struct ChatMessage {
    /** The client key: `newChatKey` for messages written here, the service's for the friend's. */
    QString key;
    /** The conversation's key; not written inside the message's JSON. */
    QString friendCode;
    /** None while the service has not accepted the message. */
    std::optional<qint64> serverId;
    bool mine = false;
    QString text;
    qint64 createdMs = 0;
    std::optional<qint64> deliveredMs;
    std::optional<qint64> readMs;
    /** The service refused it for good; it is not sent again until retried. */
    bool failed = false;

    [[nodiscard]] ChatStatus status() const;
    [[nodiscard]] ChatMessage copyWith(std::optional<bool> failed, std::optional<qint64> readMs = {}) const;

    friend bool operator==(const ChatMessage &, const ChatMessage &) = default;
};

/** A message as the service reports it in the stream. */
struct ChatUpdate {
    qint64 serverId = 0;
    qint64 sequence = 0;
    QString key;
    QString friendCode;
    bool mine = false;
    std::optional<QString> text;
    qint64 createdMs = 0;
    std::optional<qint64> deliveredMs;
    std::optional<qint64> readMs;

    friend bool operator==(const ChatUpdate &, const ChatUpdate &) = default;
};

/** One reply of the message stream. */
struct ChatPage {
    QList<ChatUpdate> updates;
    qint64 cursor = 0;
    /** The service holds further updates. */
    bool more = false;
};

/** What applying updates did. */
struct ChatChanges {
    bool changed = false;
    /** Friends with a new incoming message not yet read. */
    QSet<QString> newUnread;
};

/** Longest text that may be sent, in code points. */
inline constexpr qsizetype kMaxChatTextCodePoints = 2'000;

/** Line ends as line feeds, control characters other than tab and line feed removed, trimmed;
 *  none when nothing is left or more than kMaxChatTextCodePoints code points are. */
[[nodiscard]] std::optional<QString> cleanChatText(const QString &text);

/** 16 secure random bytes as unpadded base64url: 22 characters. */
[[nodiscard]] QString newChatKey();

} // namespace tirven
