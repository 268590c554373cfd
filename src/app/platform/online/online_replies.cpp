/*
 * Reads the service's JSON replies into the program's types, builds the study upload, and writes
 * and reads the account file. Small helpers look members up and check their types, and each reader
 * decides what a bad one means. Missing required fields of accounts, friends and chat messages
 * throw FormatError, while the community readers skip bad elements and keep the rest. The account
 * file stores the account under the names that the reply reader expects, so one reader serves
 * both.
 */
#include "platform/online/online_replies.h"

#include "base/errors.h"
#include "domain/online/online_keys.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// Raising this makes files written earlier read as no session, since sessionFromAccountFile
// accepts only this number.
constexpr int kAccountFileFormat = 1;
constexpr qsizetype kMaxCommunitySubjects = 6;

// Refuses null, arrays and bare values, so the lookups that follow work on an object. The result
// is the argument itself, not a copy.
const Json &replyObject(const Json &value)
{
    if (!value.is_object())
        throw FormatError(u"Resposta inválida do site."_s);
    return value;
}

// The error names the key. An empty string counts as present.
QString requiredText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw FormatError(u"Campo ausente: "_s + QString::fromLatin1(key));
    return qstr(it->get_ref<const std::string &>());
}

// Null means the key is missing; a JSON null gives a pointer to a null value, so callers test the
// type as well. The pointer lasts only as long as `object`.
const Json *member(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Only a JSON true counts: 1, "true", null and a missing member give false.
bool isTrue(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

// A missing member or another type gives nullopt, but "" gives an empty string;
// onlineAccountFromJson relies on that difference.
std::optional<QString> optionalText(const Json &object, const char *key)
{
    const Json *value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return qstr(value->get_ref<const std::string &>());
}

// The service's integers as int: a value past the range of int stops at its end instead of
// wrapping into a different number.
int clampedInt(const Json &value)
{
    // Unsigned values go first, because one past the range of int64 would turn negative in the
    // signed branch. 3000000000 gives 2147483647, and -3000000000 gives -2147483648. Callers have
    // checked that the value is an integer.
    if (value.is_number_unsigned())
        return int(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::numeric_limits<int>::max()));
    return int(std::clamp<std::int64_t>(value.get<std::int64_t>(), std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max()));
}

FriendPerson friendPersonFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    QString name = requiredText(object, "nome");
    return FriendPerson{.name = std::move(name), .code = requiredText(object, "codigo")};
}

[[noreturn]] void throwInvalidChatReply()
{
    throw FormatError(u"Resposta inválida do site."_s);
}

// Refuses what clampedInt would bend: a clamped id, sequence or cursor would stand for a different
// message. A float such as 5.0 is refused too.
qint64 chatReplyInteger(const Json *value)
{
    if (!value || !value->is_number_integer())
        throwInvalidChatReply();
    // Parsed integers that are not negative are held as unsigned; above 9223372036854775807 the
    // conversion below would give a negative number.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        throwInvalidChatReply();
    return value->get<qint64>();
}

// Missing and null both mean unset, but a value of another type still throws, so a text in
// "lidaEm" fails the message.
std::optional<qint64> chatReplyOptionalInteger(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return chatReplyInteger(value);
}

QString chatReplyText(const Json *value)
{
    if (!value || !value->is_string())
        throwInvalidChatReply();
    return qstr(value->get_ref<const std::string &>());
}

} // namespace

// Name, email and friend code must be present; the two switches fall back to false.
OnlineAccount onlineAccountFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    OnlineAccount account;
    account.name = requiredText(object, "nome");
    account.email = requiredText(object, "email");
    account.friendCode = requiredText(object, "codigoAmigo");
    account.community = isTrue(object, "comunidade");
    account.showsTime = isTrue(object, "mostraTempo");
    // A null or missing "grupo" drops "grupoNome" as well.
    const std::optional<QString> group = optionalText(object, "grupo");
    if (group && !group->isEmpty())
        account.group = group;
    // A group name counts beside any text in "grupo", even an empty one.
    if (group)
        account.groupName = optionalText(object, "grupoNome");
    return account;
}

Json toJson(const OnlineAccount &account)
{
    Json json = Json::object();
    json["nome"] = utf8(account.name);
    json["email"] = utf8(account.email);
    json["codigoAmigo"] = utf8(account.friendCode);
    json["comunidade"] = account.community;
    // Null reads back as no group, because optionalText takes only strings.
    json["grupo"] = account.group ? Json(utf8(*account.group)) : Json(nullptr);
    json["grupoNome"] = account.groupName ? Json(utf8(*account.groupName)) : Json(nullptr);
    json["mostraTempo"] = account.showsTime;
    return json;
}

OnlineFriend onlineFriendFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    OnlineFriend online;
    online.name = requiredText(object, "nome");
    online.code = requiredText(object, "codigo");
    // Without a boolean here the field keeps the default of its type.
    if (const Json *shows = member(object, "mostraTempo"); shows && shows->is_boolean())
        online.showsStudyTime = shows->get<bool>();
    // A friend who hides study time is returned without minutes or studying state, even if the
    // reply carries them.
    if (!online.showsStudyTime)
        return online;
    // Keys are kept as they come, with no check that they are days. A value such as 12.5 is
    // skipped.
    if (const Json *days = member(object, "minutosPorDia"); days && days->is_object())
        for (const auto &[key, minutes] : days->items())
            if (minutes.is_number_integer())
                online.minutesByDay.insert(qstr(key), clampedInt(minutes));
    online.studying = isTrue(object, "estudando");
    return online;
}

// A missing list counts as empty, but one bad element in a list throws and the whole reply is
// lost.
FriendsList friendsListFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    FriendsList list;
    if (const Json *friends = member(object, "amigos"); friends && friends->is_array())
        for (const Json &element : *friends)
            list.friends.append(onlineFriendFromJson(element));
    if (const Json *received = member(object, "recebidos"); received && received->is_array())
        for (const Json &element : *received)
            list.received.append(friendPersonFromJson(element));
    if (const Json *sent = member(object, "enviados"); sent && sent->is_array())
        for (const Json &element : *sent)
            list.sent.append(friendPersonFromJson(element));
    return list;
}

// A reply without a "dias" array is an empty chart, not an error, and a bad element costs only its
// own day.
CommunityChart communityChartFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    CommunityChart chart;
    const Json *days = member(object, "dias");
    if (!days || !days->is_array())
        return chart;
    for (const Json &element : *days) {
        if (!element.is_object())
            continue;
        const Json *day = member(element, "dia");
        const Json *people = member(element, "pessoas");
        const Json *mean = member(element, "mediaMinutos");
        // All three members must be well formed for the day to count; the mean may be whole or
        // fractional.
        if (!day || !day->is_string() || !people || !people->is_number_integer() || !mean
            || !mean->is_number())
            continue;
        const std::optional<QDate> date = parseDayKey(qstr(day->get_ref<const std::string &>()));
        if (!date)
            continue;
        chart.days.append(CommunityDay{.day = *date, .meanMinutes = mean->get<double>()});
    }
    return chart;
}

CommunityDayDetail communityDayDetailFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    CommunityDayDetail detail;
    if (const Json *people = member(object, "pessoas"); people && people->is_number_integer())
        detail.people = clampedInt(*people);
    // Kept within 0 to 100: 120 becomes 100 and -3 becomes 0. Without a number the field keeps its
    // default.
    if (const Json *other = member(object, "outras"); other && other->is_object())
        if (const Json *percent = member(*other, "porcentagem"); percent && percent->is_number())
            detail.otherPercent = std::clamp(percent->get<double>(), 0.0, 100.0);
    if (const Json *subjects = member(object, "disciplinas"); subjects && subjects->is_array())
        for (const Json &element : *subjects) {
            // Counts the subjects kept, not the elements seen: with two bad elements among eight,
            // the other six are all taken.
            if (detail.subjects.size() == kMaxCommunitySubjects)
                break;
            if (!element.is_object())
                continue;
            const Json *name = member(element, "nome");
            const Json *people = member(element, "pessoas");
            const Json *mean = member(element, "mediaMinutos");
            if (!name || !name->is_string() || !people || !people->is_number_integer() || !mean
                || !mean->is_number())
                continue;
            detail.subjects.append(CommunitySubject{.name = qstr(name->get_ref<const std::string &>()),
                                                    .meanMinutes = mean->get<double>()});
        }
    return detail;
}

ChatUpdate chatUpdateFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    ChatUpdate update;
    update.serverId = chatReplyInteger(member(object, "id"));
    update.sequence = chatReplyInteger(member(object, "seq"));
    update.key = chatReplyText(member(object, "chave"));
    update.friendCode = chatReplyText(member(object, "amigo"));
    update.createdMs = chatReplyInteger(member(object, "criadaEm"));
    // A missing or null text leaves the field unset, while an empty string is kept as a text.
    if (const Json *text = member(object, "texto"); text && !text->is_null())
        update.text = chatReplyText(text);
    const Json *mine = member(object, "minha");
    update.mine = mine && mine->is_boolean() && mine->get<bool>();
    update.deliveredMs = chatReplyOptionalInteger(member(object, "entregueEm"));
    update.readMs = chatReplyOptionalInteger(member(object, "lidaEm"));
    return update;
}

// One bad message throws for the whole page, so the caller never gets a cursor that has moved past
// a message it could not read.
ChatPage chatPageFromJson(const Json &value)
{
    const Json &object = replyObject(value);
    const Json *messages = member(object, "mensagens");
    if (!messages || !messages->is_array())
        throwInvalidChatReply();
    ChatPage page;
    page.updates.reserve(qsizetype(messages->size()));
    for (const Json &element : *messages)
        page.updates.append(chatUpdateFromJson(element));
    page.cursor = chatReplyInteger(member(object, "cursor"));
    const Json *more = member(object, "mais");
    // A missing "mais" reads as false, so the page counts as the last.
    page.more = more && more->is_boolean() && more->get<bool>();
    return page;
}

// Days keep the order given. A day's minutes are sent as stored, not added up from its subjects,
// and a day without subjects still carries an empty array.
Json studyUploadJson(const QList<StudiedDay> &days)
{
    Json list = Json::array();
    for (const StudiedDay &day : days) {
        Json subjects = Json::array();
        for (const StudiedSubject &subject : day.subjects) {
            Json item = Json::object();
            item["nome"] = utf8(subject.name);
            item["minutos"] = subject.minutes;
            subjects.push_back(std::move(item));
        }
        Json item = Json::object();
        item["dia"] = utf8(day.day);
        item["minutos"] = day.minutes;
        item["disciplinas"] = std::move(subjects);
        list.push_back(std::move(item));
    }
    Json body = Json::object();
    body["dias"] = std::move(list);
    return body;
}

// The member names and the format number must match what sessionFromAccountFile looks for.
QString accountFileText(const OnlineSession &session)
{
    Json json = Json::object();
    json["formato"] = kAccountFileFormat;
    json["token"] = utf8(session.token);
    json["conta"] = toJson(session.account);
    return toJsonText(json);
}

// A file that cannot be used gives nullopt whatever the cause, from broken JSON to a missing
// account field, so the caller has one case to handle.
std::optional<OnlineSession> sessionFromAccountFile(QStringView text)
{
    try {
        const Json json = parseJson(text);
        if (!json.is_object())
            return std::nullopt;
        const Json *format = member(json, "formato");
        // The type is tested first, so a format of "1" or 1.0 is refused without a conversion.
        if (!format || !format->is_number_integer() || format->get<std::int64_t>() != kAccountFileFormat)
            return std::nullopt;
        const Json *token = member(json, "token");
        const Json *account = member(json, "conta");
        // The account needs only to be present here; onlineAccountFromJson checks its content, and
        // its error ends in the catch below.
        if (!token || !token->is_string() || !account)
            return std::nullopt;
        return OnlineSession{.token = qstr(token->get_ref<const std::string &>()),
                             .account = onlineAccountFromJson(*account)};
    } catch (const Error &) {
        return std::nullopt;
    }
}

} // namespace tirven
