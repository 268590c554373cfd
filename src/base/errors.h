// The kinds of failure the program raises. Each carries the Portuguese text the
// user sees, verbatim; `failureText` gives that text for error screens and dialogs.
#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace tirven {

/** Base of every failure of the program: a message in Portuguese, shown as is. */
class Error : public std::exception {
public:
    explicit Error(QString message = {});
    ~Error() override;

    [[nodiscard]] const QString &message() const noexcept { return _message; }
    [[nodiscard]] const char *what() const noexcept override;

private:
    QString _message;
    QByteArray _utf8;
};

/** Input that does not have the expected form (a file, a clipboard text, a reply). */
class FormatError : public Error {
public:
    using Error::Error;
};

/** A caller passed a value the operation does not accept. */
class ArgumentError : public Error {
public:
    using Error::Error;
};

/** The operation is not allowed in the current state of its owner. */
class StateError : public Error {
public:
    using Error::Error;
};

/** A number or index outside its allowed range. */
class RangeError : public ArgumentError {
public:
    using ArgumentError::ArgumentError;
};

/** A value of the wrong kind where another was required; carries no message of its own. */
class TypeError : public Error {
public:
    TypeError() = default;
    using Error::Error;
};

/** The operation is not available here. */
class UnsupportedError : public Error {
public:
    using Error::Error;
};

/** A file-system operation failed: message, the path it was about and the OS error, if any. */
class FileSystemError : public Error {
public:
    FileSystemError(QString message, QString path, std::optional<int> osError = std::nullopt);

    [[nodiscard]] const QString &path() const noexcept { return _path; }
    [[nodiscard]] std::optional<int> osError() const noexcept { return _osError; }

private:
    QString _path;
    std::optional<int> _osError;
};

/** The text to show for a failure: the message of our own errors, else a generic sentence. */
[[nodiscard]] QString failureText(const std::exception &error);
[[nodiscard]] QString failureText(std::exception_ptr error);

} // namespace tirven
