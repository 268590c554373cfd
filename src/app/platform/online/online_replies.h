// Readers of the online service's replies and the JSON of the account file. Every reader takes
// the decoded JSON value and fails with a FormatError: "Resposta inválida do site." where an
// object was required, "Campo ausente: " and the key where a required text is missing.
#pragma once

#include "base/json.h"
#include "domain/online/chat_message.h"
#include "domain/online/community_day_detail.h"
#include "domain/online/friends_list.h"
#include "domain/online/online_account.h"
#include "domain/online/studied_minutes.h"

#include <QList>
#include <QString>

#include <optional>

namespace tirven {

[[nodiscard]] OnlineAccount onlineAccountFromJson(const Json &value);
/** Keys "nome", "email", "codigoAmigo", "comunidade", "grupo", "grupoNome", "mostraTempo";
 *  null for a missing group or group name. */
[[nodiscard]] Json toJson(const OnlineAccount &account);

[[nodiscard]] OnlineFriend onlineFriendFromJson(const Json &value);
/** One malformed element fails the whole list. */
[[nodiscard]] FriendsList friendsListFromJson(const Json &value);

/** Malformed days are skipped. */
[[nodiscard]] CommunityChart communityChartFromJson(const Json &value);
/** Malformed subjects are skipped; the first six kept stay. */
[[nodiscard]] CommunityDayDetail communityDayDetailFromJson(const Json &value);

/** A message of the stream; "Resposta inválida do site." when a required member is missing or
 *  of the wrong kind. */
[[nodiscard]] ChatUpdate chatUpdateFromJson(const Json &value);
/** One page of the stream: {"mensagens": [update], "cursor", "mais"}; one bad update fails it. */
[[nodiscard]] ChatPage chatPageFromJson(const Json &value);

/** The body of a study upload: {"dias": [{"dia", "minutos", "disciplinas": [{"nome", "minutos"}]}]}. */
[[nodiscard]] Json studyUploadJson(const QList<StudiedDay> &days);

/** The protected content of "online-account.json": {"formato":1,"token":…,"conta":{…}}, compact. */
[[nodiscard]] QString accountFileText(const OnlineSession &session);
/** The session kept in the account file's text, or none for any text that does not hold one
 *  (no JSON, another "formato", no string "token", an account that does not read). */
[[nodiscard]] std::optional<OnlineSession> sessionFromAccountFile(QStringView text);

} // namespace tirven
