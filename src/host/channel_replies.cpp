/*
 * Builds method replies from an error code and a text, so that handlers can pass on plain strings.
 */
#include "host/channel_replies.h"

using namespace Qt::StringLiterals;

namespace tirven {

MethodReply noArgumentsReply(const QString &code)
{
    return MethodReply::error(code, u"Esta ação não aceita argumentos."_s);
}

MethodReply replyFor(const QString &message, const QString &code)
{
    return message.isEmpty() ? MethodReply::success() : MethodReply::error(code, message);
}

} // namespace tirven
