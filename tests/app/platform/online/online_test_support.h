// What the online client tests share: the outcome of a call as plain values.
#pragma once

#include "base/errors.h"
#include "platform/online/online_service.h"
#include "support/sync_wait.h"

#include <QString>

#include <optional>

namespace tirven::test {

struct CallOutcome {
    /** "ok", "online", "format" or "other". */
    QString kind;
    QString message;
    std::optional<int> code;
    std::optional<QString> erro;
};

template<class T>
CallOutcome outcomeOf(QCoro::Task<T> task)
{
    try {
        syncWait(std::move(task));
        return {.kind = QStringLiteral("ok")};
    } catch (const OnlineException &error) {
        return {.kind = QStringLiteral("online"),
                .message = error.message(),
                .code = error.code(),
                .erro = error.erro()};
    } catch (const FormatError &error) {
        return {.kind = QStringLiteral("format"), .message = error.message()};
    } catch (const std::exception &error) {
        return {.kind = QStringLiteral("other"), .message = QString::fromUtf8(error.what())};
    }
}

} // namespace tirven::test
