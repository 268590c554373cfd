/*
 * Turns a chat book into the text of its file and back. Reading goes from text to parsed JSON,
 * through checks of format and owner, to single messages; a damaged message or conversation is
 * skipped and the rest kept. Writing builds the whole object and measures it; while it is too
 * large, chatFileText drops old settled messages from the caller's book and builds it again. The
 * book passed in for writing can therefore come back smaller, and the dropped count tells by how
 * many messages.
 */
#include "data/online/chat_file.h"

#include "base/errors.h"

#include <nlohmann/json.hpp>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kChatFileFormat = 1;

// The pointer leads into `object` and holds only while that lives unchanged. Null stands for a
// missing member, which chatInteger and chatIsTrue accept.
const Json *chatMember(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<qint64> chatInteger(const Json *value)
{
    if (!value || !value->is_number_integer())
        return std::nullopt;
    // The JSON library keeps non-negative parsed integers as unsigned. 9223372036854775808, one
    // above the qint64 maximum, gives none here, where a plain get<qint64> would wrap to a
    // negative number.
    if (value->is_number_unsigned()) {
        const auto big = value->get<quint64>();
        if (big > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(big);
    }
    return value->get<qint64>();
}

bool chatIsTrue(const Json *value)
{
    return value && value->is_boolean() && value->get<bool>();
}

Json chatOptionalInteger(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

} // namespace

// Keeps ASCII letters and digits only, so no slash or dot of the code reaches the file name:
// "AB-12" gives "conversas-AB12.json".
QString chatFileName(const QString &ownCode)
{
    QString name = u"conversas-"_s;
    for (const QChar c : ownCode) {
        const char16_t u = c.unicode();
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            name += c;
    }
    return name + u".json"_s;
}

std::optional<ChatMessage> chatMessageFromJson(const QString &friendCode, const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const Json *key = chatMember(value, "chave");
    const Json *text = chatMember(value, "texto");
    const std::optional<qint64> created = chatInteger(chatMember(value, "criadaEm"));
    if (!key || !key->is_string() || !text || !text->is_string() || !created)
        return std::nullopt;
    // The optional members never reject a message: a wrong kind reads as none, or as false for a
    // flag. A missing "falhou" is false, which matches toJson leaving it out.
    return ChatMessage{.key = qstr(key->get_ref<const std::string &>()),
                       .friendCode = friendCode,
                       .serverId = chatInteger(chatMember(value, "id")),
                       .mine = chatIsTrue(chatMember(value, "minha")),
                       .text = qstr(text->get_ref<const std::string &>()),
                       .createdMs = *created,
                       .deliveredMs = chatInteger(chatMember(value, "entregueEm")),
                       .readMs = chatInteger(chatMember(value, "lidaEm")),
                       .failed = chatIsTrue(chatMember(value, "falhou"))};
}

Json toJson(const ChatMessage &message)
{
    Json object = Json::object();
    object["chave"] = utf8(message.key);
    object["id"] = chatOptionalInteger(message.serverId);
    object["minha"] = message.mine;
    object["texto"] = utf8(message.text);
    object["criadaEm"] = message.createdMs;
    object["entregueEm"] = chatOptionalInteger(message.deliveredMs);
    object["lidaEm"] = chatOptionalInteger(message.readMs);
    if (message.failed)
        object["falhou"] = true;
    return object;
}

ChatBook chatBookFromJson(const QString &owner, const Json &value)
{
    ChatBook book(owner);
    if (!value.is_object())
        return book;
    const Json *format = chatMember(value, "formato");
    if (format && format->is_number_integer()) {
        // Compared in the number's own signedness: 18446744073709551615 read as qint64 would turn
        // into -1 and pass for an old format. 2 throws; 0 and -1 go on and give an empty book.
        const bool newer = format->is_number_unsigned() ? format->get<quint64>() > kChatFileFormat
                                                        : format->get<qint64>() > kChatFileFormat;
        if (newer)
            throw FormatError(u"Conversas de uma versão mais nova."_s);
    }
    if (!format || !format->is_number() || *format != Json(kChatFileFormat))
        return book;
    const Json *dono = chatMember(value, "dono");
    if (!dono || !dono->is_string() || qstr(dono->get_ref<const std::string &>()) != owner)
        return book;
    // Set before the conversations are looked at, so a file whose "conversas" is damaged still
    // gives its cursor. A negative or missing one leaves the book's initial value.
    if (const std::optional<qint64> cursor = chatInteger(chatMember(value, "cursor")); cursor && *cursor >= 0)
        book.setCursor(*cursor);
    const Json *conversations = chatMember(value, "conversas");
    if (!conversations || !conversations->is_object())
        return book;
    for (auto it = conversations->begin(); it != conversations->end(); ++it) {
        if (!it->is_array())
            continue;
        const QString friendCode = qstr(it.key());
        QList<ChatMessage> messages;
        messages.reserve(qsizetype(it->size()));
        for (const Json &element : *it) {
            if (std::optional<ChatMessage> message = chatMessageFromJson(friendCode, element))
                messages.append(std::move(*message));
        }
        // A code written twice keeps its last list, as the JSON reader keeps the last member.
        book.putConversation(friendCode, std::move(messages));
    }
    return book;
}

Json toJson(const ChatBook &book)
{
    Json conversations = Json::object();
    for (auto it = book.conversations().cbegin(); it != book.conversations().cend(); ++it) {
        // A conversation without messages is left out, so its code is not in the book read back.
        if (it->isEmpty())
            continue;
        Json messages = Json::array();
        for (const ChatMessage &message : *it)
            messages.push_back(toJson(message));
        conversations[utf8(it.key())] = std::move(messages);
    }
    Json object = Json::object();
    object["formato"] = kChatFileFormat;
    object["dono"] = utf8(book.owner());
    object["cursor"] = book.cursor();
    object["conversas"] = std::move(conversations);
    return object;
}

ChatBook chatBookFromText(const QString &owner, QStringView text)
{
    Json value;
    try {
        value = parseJson(text);
    } catch (const FormatError &) {
        throw FormatError(u"Conversas ilegíveis."_s);
    }
    return chatBookFromJson(owner, value);
}

ChatFileText chatFileText(ChatBook &book, qsizetype maxBytes)
{
    ChatFileText result;
    for (;;) {
        // The limit counts UTF-8 bytes, not QString units: "ã" is one unit but two bytes.
        QByteArray bytes = toJsonUtf8(toJson(book));
        if (bytes.size() <= maxBytes) {
            result.text = QString::fromUtf8(bytes);
            return result;
        }
        // Drop the oldest settled messages whose own text adds up to the excess (with the comma
        // between two of them); the next round checks the whole text again.
        const qsizetype excess = bytes.size() - maxBytes;
        qsizetype freed = 0;
        // With 50 bytes too many and settled messages of 30 bytes, each counts 31 with its comma:
        // two bring `freed` to 62 and the third is kept.
        const qsizetype dropped = book.dropOldest(
            [&freed, excess](const ChatMessage &message) {
                if (freed >= excess || !isSettledChatMessage(message))
                    return false;
                freed += toJsonUtf8(toJson(message)).size() + 1;
                return true;
            },
            std::numeric_limits<qsizetype>::max());
        // Each round drops at least one message or ends here, so the loop terminates.
        if (dropped == 0)
            throw RangeError(u"As conversas não cabem no arquivo protegido."_s);
        result.dropped += dropped;
    }
}

} // namespace tirven
