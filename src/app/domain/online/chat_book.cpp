/*
 * Merges stream updates, locally written messages and read marks into one message list per friend
 * code. A message is identified within its conversation by its key together with the side that
 * wrote it, so the stream's report of a message sent from here updates the local copy instead of
 * adding a second one. Operations that add messages or may change their order finish with
 * `sortAndTrim`; `last` and `dropOldest` depend on that order.
 */
#include "domain/online/chat_book.h"

#include <algorithm>
#include <queue>

namespace tirven {

namespace {

qint64 chatOrderId(const ChatMessage &message)
{
    // At equal creation times a message with server id 7 sorts before one without an id, which
    // counts as 2^52.
    return message.serverId.value_or(ChatBook::kUnsentOrder);
}

bool chatMessageBefore(const ChatMessage &a, const ChatMessage &b)
{
    if (a.createdMs != b.createdMs)
        return a.createdMs < b.createdMs;
    return chatOrderId(a) < chatOrderId(b);
}

qsizetype chatIndexOf(const QList<ChatMessage> &messages, const QString &key, bool mine)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // Both parts must match: a friend's message that happens to carry the same key as an own
        // one stays a separate message.
        if (messages[i].mine == mine && messages[i].key == key)
            return i;
    }
    return -1;
}

} // namespace

ChatBook::ChatBook(QString owner)
    : _owner(std::move(owner))
{
}

void ChatBook::sortAndTrim(QList<ChatMessage> &messages)
{
    // The check spares the usual, already ordered list a sort, and the stable sort leaves messages
    // with equal time and order id in their present sequence.
    if (!std::is_sorted(messages.cbegin(), messages.cend(), chatMessageBefore))
        std::stable_sort(messages.begin(), messages.end(), chatMessageBefore);
    // The oldest messages are at the front after sorting, so 3,002 messages lose the first two.
    if (messages.size() > kMaxMessages)
        messages.remove(0, messages.size() - kMaxMessages);
}

void ChatBook::putConversation(const QString &friendCode, QList<ChatMessage> messages)
{
    if (messages.isEmpty()) {
        _conversations.remove(friendCode);
        return;
    }
    sortAndTrim(messages);
    _conversations.insert(friendCode, std::move(messages));
}

ChatChanges ChatBook::apply(const QList<ChatUpdate> &updates)
{
    ChatChanges changes;
    QSet<QString> touched;
    for (const ChatUpdate &update : updates) {
        auto it = _conversations.find(update.friendCode);
        const bool existed = it != _conversations.end();
        // The conversation is created before it is known whether the update adds a message; the
        // branch without text below has to undo this.
        if (!existed)
            it = _conversations.insert(update.friendCode, {});
        QList<ChatMessage> &messages = it.value();
        const qsizetype index = chatIndexOf(messages, update.key, update.mine);
        if (index < 0) {
            // An update without text can only amend a known message. For an unknown one there is
            // nothing to store, and the conversation just created is erased again so that no empty
            // one remains.
            if (!update.text) {
                if (messages.isEmpty())
                    _conversations.erase(it);
                continue;
            }
            messages.append(ChatMessage{.key = update.key,
                                        .friendCode = update.friendCode,
                                        .serverId = update.serverId,
                                        .mine = update.mine,
                                        .text = *update.text,
                                        .createdMs = update.createdMs,
                                        .deliveredMs = update.deliveredMs,
                                        .readMs = update.readMs});
            // Only a message seen for the first time counts as new, so a repeated update for a
            // known message doesn't report it again.
            if (!update.mine && !update.readMs)
                changes.newUnread.insert(update.friendCode);
        } else {
            ChatMessage &old = messages[index];
            old.createdMs = update.createdMs;
            old.serverId = update.serverId;
            // Text, delivery and read time are overwritten only when the update carries them. A
            // message marked read here therefore stays read when an update arrives without a read
            // time.
            if (update.text)
                old.text = *update.text;
            if (update.deliveredMs)
                old.deliveredMs = update.deliveredMs;
            if (update.readMs)
                old.readMs = update.readMs;
            // A report from the stream carries a server id, which means the service has the
            // message, so an earlier failure no longer applies.
            old.failed = false;
        }
        touched.insert(update.friendCode);
        changes.changed = true;
    }
    // Sorting waits until all updates are in, so each touched conversation is sorted once per
    // call; the key search above scans linearly and doesn't need the order.
    for (const QString &code : std::as_const(touched)) {
        auto it = _conversations.find(code);
        if (it != _conversations.end())
            sortAndTrim(it.value());
    }
    return changes;
}

void ChatBook::add(ChatMessage message)
{
    // Creates the conversation when this is its first message.
    QList<ChatMessage> &messages = _conversations[message.friendCode];
    messages.append(std::move(message));
    sortAndTrim(messages);
}

bool ChatBook::update(const QString &friendCode, const QString &key, ChatMessage change)
{
    auto it = _conversations.find(friendCode);
    if (it == _conversations.end())
        return false;
    const qsizetype index = chatIndexOf(it.value(), key, true);
    if (index < 0)
        return false;
    it.value()[index] = std::move(change);
    // The replacement may carry another creation time or server id and so belong elsewhere in the
    // order.
    sortAndTrim(it.value());
    return true;
}

std::optional<qint64> ChatBook::markRead(const QString &friendCode, qint64 atMs)
{
    auto it = _conversations.find(friendCode);
    if (it == _conversations.end())
        return std::nullopt;
    std::optional<qint64> highest;
    for (ChatMessage &message : it.value()) {
        if (message.mine || message.readMs)
            continue;
        message.readMs = atMs;
        // A message without a server id is marked read too but can't supply the result. Unread ids
        // 4 and 9 give 9; with nothing unread the result stays empty.
        if (message.serverId && (!highest || *message.serverId > *highest))
            highest = message.serverId;
    }
    return highest;
}

int ChatBook::unread(const QString &friendCode) const
{
    const auto it = _conversations.constFind(friendCode);
    if (it == _conversations.cend())
        return 0;
    return int(std::count_if(it->cbegin(), it->cend(),
                             [](const ChatMessage &message) { return !message.mine && !message.readMs; }));
}

int ChatBook::totalUnread() const
{
    int total = 0;
    for (auto it = _conversations.cbegin(); it != _conversations.cend(); ++it)
        total += unread(it.key());
    return total;
}

QList<ChatMessage> ChatBook::pending() const
{
    QList<ChatMessage> result;
    for (const QList<ChatMessage> &messages : _conversations) {
        for (const ChatMessage &message : messages) {
            if (message.mine && !message.serverId && !message.failed)
                result.append(message);
        }
    }
    // The map is walked by friend code, so the collected messages need ordering by time across
    // conversations; ties keep the order they were collected in.
    std::stable_sort(result.begin(), result.end(),
                     [](const ChatMessage &a, const ChatMessage &b) { return a.createdMs < b.createdMs; });
    return result;
}

QList<ChatMessage> ChatBook::conversation(const QString &friendCode) const
{
    return _conversations.value(friendCode);
}

std::optional<ChatMessage> ChatBook::last(const QString &friendCode) const
{
    const auto it = _conversations.constFind(friendCode);
    if (it == _conversations.cend() || it->isEmpty())
        return std::nullopt;
    return it->constLast();
}

void ChatBook::forget(const QString &friendCode)
{
    _conversations.remove(friendCode);
}

qsizetype ChatBook::dropOldest(const std::function<bool(const ChatMessage &)> &drop, qsizetype limit)
{
    if (limit <= 0)
        return 0;
    // Each conversation is sorted, so a merge by creation visits the oldest messages first.
    struct Head {
        qint64 createdMs;
        qint64 order;
        QMap<QString, QList<ChatMessage>>::iterator conversation;
        qsizetype index;
        bool operator>(const Head &other) const
        {
            return std::tie(createdMs, order) > std::tie(other.createdMs, other.order);
        }
    };
    // With `std::greater` the top is the oldest head. Each conversation has at most one head in
    // the queue, its next message not yet visited.
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    const auto push = [&heads](QMap<QString, QList<ChatMessage>>::iterator it, qsizetype from) {
        if (from < it->size())
            heads.push(Head{it->at(from).createdMs, chatOrderId(it->at(from)), it, from});
    };
    QMap<QString, QSet<qsizetype>> dropped;
    for (auto it = _conversations.begin(); it != _conversations.end(); ++it)
        push(it, 0);
    qsizetype count = 0;
    while (!heads.empty() && count < limit) {
        const Head head = heads.top();
        heads.pop();
        if (drop(head.conversation->at(head.index))) {
            // Only the index is noted here. Removing the message at once would shift the later
            // indices and upset the iterators the queue still holds.
            dropped[head.conversation.key()].insert(head.index);
            ++count;
        }
        // The conversation moves on whether or not the message was dropped, so a message that
        // `drop` declines neither blocks newer ones nor uses up the limit.
        push(head.conversation, head.index + 1);
    }
    for (auto it = dropped.cbegin(); it != dropped.cend(); ++it) {
        QList<ChatMessage> &messages = _conversations[it.key()];
        QList<ChatMessage> kept;
        kept.reserve(messages.size() - it->size());
        for (qsizetype i = 0; i < messages.size(); ++i) {
            if (!it->contains(i))
                kept.append(std::move(messages[i]));
        }
        if (kept.isEmpty())
            _conversations.remove(it.key());
        else
            messages = std::move(kept);
    }
    return count;
}

bool isSettledChatMessage(const ChatMessage &message)
{
    return message.serverId && !message.failed && (message.mine || message.readMs);
}

} // namespace tirven
