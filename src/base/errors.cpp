/*
 * Builds the program's exceptions and turns a caught failure into text for the user; the
 * exception_ptr overload rethrows to recover the type, then hands over to the other one.
 */
#include "base/errors.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

// _message is declared before _utf8, so it is already filled when the UTF-8 copy is made from it.
Error::Error(QString message)
    : _message(std::move(message))
    , _utf8(_message.toUtf8())
{
}

Error::~Error() = default;

const char *Error::what() const noexcept
{
    // The pointer stays valid only while this object lives.
    return _utf8.constData();
}

FileSystemError::FileSystemError(QString message, QString path, std::optional<int> osError)
    : Error(std::move(message))
    , _path(std::move(path))
    , _osError(osError)
{
}

QString failureText(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error)) {
        if (!own->message().isEmpty())
            return own->message();
        if (dynamic_cast<const TypeError *>(&error))
            return u"Um valor de tipo inesperado foi encontrado."_s;
        return u"Ocorreu um erro inesperado."_s;
    }
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? u"Ocorreu um erro inesperado."_s : text;
}

QString failureText(std::exception_ptr error)
{
    // std::rethrow_exception requires a non-null pointer; no failure gives an empty text.
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return u"Ocorreu um erro inesperado."_s;
    }
}

} // namespace tirven
