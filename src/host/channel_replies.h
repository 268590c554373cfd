// Replies shared by the native channel handlers of the host.
#pragma once

#include "base/method_codec.h"

namespace tirven {

/** The reply to an argument given to a method that takes none, under the channel's code. */
[[nodiscard]] MethodReply noArgumentsReply(const QString &code);

/** Success with no value, or the error `code` with `message` when the message is not empty. */
[[nodiscard]] MethodReply replyFor(const QString &message, const QString &code);

} // namespace tirven
