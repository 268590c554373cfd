// The JSON of a conversation file: {"formato":1,"dono","cursor","conversas":{code: [message]}},
// compact, members in that order. Damaged parts of an older or foreign file are dropped; a
// newer format and text that is no JSON at all are refused, so that nothing is written over
// them. The text written always fits what the protected store can seal and open again.
#pragma once

#include "base/json.h"
#include "domain/data_protector.h"
#include "domain/online/chat_book.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace tirven {

/** Most UTF-8 bytes of a conversation file's text: the protection's limit, less room for the
 *  seal's own bytes. */
inline constexpr qsizetype kMaxChatFileBytes = DataProtector::kMaxBytes - 4'096;

/** "conversas-" + the account's own friend code with everything but A-Z, a-z and 0-9 removed +
 *  ".json": the name of that account's conversation file in the data folder. */
[[nodiscard]] QString chatFileName(const QString &ownCode);

/** None unless `value` is an object with a string "chave", a string "texto" and an integer
 *  "criadaEm". */
[[nodiscard]] std::optional<ChatMessage> chatMessageFromJson(const QString &friendCode, const Json &value);
/** "chave", "id", "minha", "texto", "criadaEm", "entregueEm", "lidaEm", and "falhou" only when true. */
[[nodiscard]] Json toJson(const ChatMessage &message);

/** The book of `owner` in a decoded file; an empty book for another owner or an older, damaged
 *  shape. FormatError "Conversas de uma versão mais nova." for a newer format. */
[[nodiscard]] ChatBook chatBookFromJson(const QString &owner, const Json &value);
[[nodiscard]] Json toJson(const ChatBook &book);

/** As chatBookFromJson, on the file's text; text that is no JSON is a FormatError
 *  "Conversas ilegíveis.". */
[[nodiscard]] ChatBook chatBookFromText(const QString &owner, QStringView text);

struct ChatFileText {
    QString text;
    /** Messages dropped from the book to make it fit. */
    qsizetype dropped = 0;
};

/**
 * The file's compact text, at most `maxBytes` of UTF-8. When the whole book is larger, its
 * oldest settled messages (isSettledChatMessage) are dropped from `book` first; pending, failed
 * and unread ones always stay. RangeError when even then the text does not fit; `book` may
 * have lost settled messages by then.
 */
[[nodiscard]] ChatFileText chatFileText(ChatBook &book, qsizetype maxBytes = kMaxChatFileBytes);

} // namespace tirven
