// JSON documents as nlohmann::ordered_json (key order kept) and the readers and writers the
// program's files use: typed member access that refuses the wrong kind, and text in which
// a real always has a decimal point ("1.0") and an integer never does.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tirven {

using Json = nlohmann::ordered_json;

/** Nesting deeper than this is refused when reading, so that no reader runs out of stack. */
inline constexpr int kMaxJsonDepth = 512;

// Members of an object. Each throws TypeError when `object` is no object, the key is missing
// or its value has another kind.

/** An integer; a real such as 30.0 is refused. */
[[nodiscard]] qint64 intAt(const Json &object, std::string_view key);
/** A number; integers are accepted and converted. */
[[nodiscard]] double realAt(const Json &object, std::string_view key);
[[nodiscard]] QString textAt(const Json &object, std::string_view key);
[[nodiscard]] bool boolAt(const Json &object, std::string_view key);
[[nodiscard]] const Json &objectAt(const Json &object, std::string_view key);
[[nodiscard]] const Json &arrayAt(const Json &object, std::string_view key);
/** True when `object` is an object that has the key (whatever its value). */
[[nodiscard]] bool hasKey(const Json &object, std::string_view key);

// Writing. A real that is not finite, a binary value or text that is not UTF-8 throws
// ArgumentError: none of them has a JSON form that reads back as the same value.

/** Compact text: no spaces, no line breaks. */
[[nodiscard]] QString toJsonText(const Json &value);
/** Two spaces of indent per level, one member or element per line, no final line break. */
[[nodiscard]] QString toJsonPretty(const Json &value);
[[nodiscard]] QByteArray toJsonUtf8(const Json &value);
[[nodiscard]] QByteArray toJsonPrettyUtf8(const Json &value);

/**
 * Writes JSON text as the values come, without a document: the same layout and rules as
 * toJsonText (indent 0) and toJsonPretty (indent 2), so a writer that calls begin/key/value in the
 * order of a document's members produces that document's text byte for byte.
 */
class JsonStreamWriter {
public:
    explicit JsonStreamWriter(int indent = 2);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    /** The next member's name; its value follows. */
    void key(std::string_view utf8Key);

    void null();
    void boolean(bool value);
    void integer(qint64 value);
    /** ArgumentError when not finite. */
    void real(double value);
    void text(QStringView value);
    /** A whole document at this place, laid out at this depth. */
    void json(const Json &value);

    /** Room for this many bytes of text, so that a large text is not copied as it grows. */
    void reserve(qsizetype bytes);

    /** The text so far; the writer starts again empty. */
    [[nodiscard]] QByteArray takeUtf8();

private:
    void beforeValue();

    std::string _out;
    std::string _scratch;
    int _indent;
    // One flag per open container: whether it holds an element yet.
    std::vector<bool> _open;
    bool _afterKey = false;
};

// Reading. Text that is no JSON (or nests deeper than kMaxJsonDepth) throws FormatError
// with a generic message; callers that show it replace it with their own.

[[nodiscard]] Json parseJson(QStringView text);
/** Reads UTF-8 bytes; bytes that are not UTF-8 are refused like any other bad input. */
[[nodiscard]] Json parseJson(const QByteArray &utf8);

// Text conversions at the boundary between Qt and the JSON library, always UTF-8.

[[nodiscard]] std::string utf8(QStringView text);
/** Keeps a leading U+FEFF, as text::fromUtf8 does. */
[[nodiscard]] QString qstr(std::string_view utf8);

} // namespace tirven
