/*
 * Derives a message's status from its stored fields, normalises text before it is sent and makes
 * client keys.
 */
#include "domain/online/chat_message.h"

#include "base/base64.h"
#include "base/random.h"

namespace tirven {

namespace {

constexpr qsizetype kChatKeyBytes = 16;

bool isRemovedChatControl(char16_t c)
{
    // The gap between the ranges is tab (0x09) and line feed (0x0A), which stay.
    return c <= 0x08 || (c >= 0x0B && c <= 0x1F) || c == 0x7F;
}

} // namespace

ChatStatus ChatMessage::status() const
{
    // The first match wins, so the order matters: failure outranks everything, and a message with
    // a read time counts as read even without a delivery time.
    if (failed)
        return ChatStatus::failed;
    if (!serverId)
        return ChatStatus::pending;
    if (readMs)
        return ChatStatus::read;
    if (deliveredMs)
        return ChatStatus::delivered;
    return ChatStatus::sent;
}

ChatMessage ChatMessage::copyWith(std::optional<bool> newFailed, std::optional<qint64> newReadMs) const
{
    ChatMessage copy = *this;
    // An absent argument keeps the old value, so a read time can be set here but not cleared.
    if (newFailed)
        copy.failed = *newFailed;
    if (newReadMs)
        copy.readMs = newReadMs;
    return copy;
}

std::optional<QString> cleanChatText(const QString &text)
{
    QString cleaned;
    cleaned.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r') {
            cleaned += u'\n';
            // A carriage return and line feed pair becomes one line feed, not two.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            continue;
        }
        if (isRemovedChatControl(c))
            continue;
        cleaned += QChar(c);
    }
    cleaned = cleaned.trimmed();
    if (cleaned.isEmpty())
        return std::nullopt;
    qsizetype codePoints = 0;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        // A surrogate pair is one code point; a lone surrogate counts on its own.
        if (cleaned.at(i).isHighSurrogate() && i + 1 < cleaned.size() && cleaned.at(i + 1).isLowSurrogate())
            ++i;
        // Exactly 2,000 code points pass; one more rejects the whole text instead of cutting it.
        if (++codePoints > kMaxChatTextCodePoints)
            return std::nullopt;
    }
    return cleaned;
}

QString newChatKey()
{
    return toBase64Url(secureRandomBytes(kChatKeyBytes));
}

} // namespace tirven
