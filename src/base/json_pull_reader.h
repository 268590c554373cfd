// Reads JSON text front to back, value by value, without building a document: for readers that
// know the shape of the text they expect. Any step that finds something else throws
// JsonPullReader::Unexpected, which carries no message: the caller reads the text another way.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tirven {

class JsonPullReader {
public:
    /** The text is not the JSON the reader was asked for, or no JSON at all. */
    struct Unexpected { };

    explicit JsonPullReader(QByteArrayView utf8);

    void beginObject();
    void beginArray();
    /** Before each member or element: true when one follows (after the comma, if any), false
     *  when the open object or array ends here (and closes it). */
    [[nodiscard]] bool next();
    /** The member name, which must be exactly `expected`, and its colon. */
    void key(std::string_view expected);
    /** The next member of the object, whose name must be exactly `expected`, and its colon. */
    void member(std::string_view expected);
    /** Any member name, and its colon. */
    [[nodiscard]] QString anyKey();
    /** The member name and its colon when the name is exactly `expected`; else reads nothing and
     *  returns false (for members that may be absent). */
    [[nodiscard]] bool keyIf(std::string_view expected);
    /** Whether the next value is a string; reads nothing. */
    [[nodiscard]] bool atText();

    /** A JSON integer (no fraction, no exponent) that fits in 64 bits. */
    [[nodiscard]] qint64 integer();
    /** Any JSON number, as the document reader gives it as a double; one beyond the doubles
     *  (1e400) is unexpected. */
    [[nodiscard]] double real();
    [[nodiscard]] bool boolean();
    /** Reads a null and returns true, or returns false and reads nothing. */
    [[nodiscard]] bool null();
    /** A string, as text::fromUtf8 gives it. */
    [[nodiscard]] QString text();
    /** A string that recurs through the text (an owner's id, a name from a short list): equal
     *  ones share one QString instead of each making its own. */
    [[nodiscard]] QString recurringText();
    /** A string that must be exactly `expected` (without escapes). */
    void text(std::string_view expected);
    /** The text of the next whole value, checked for nesting and stray NUL bytes only; its
     *  syntax is left to whoever reads it. */
    [[nodiscard]] QByteArrayView raw();

    /** Nothing but white space is left. */
    void finish();

private:
    void skipSpace();
    void expect(char c);
    // The bytes of a string after its opening quote, unescaped into _buffer when it has escapes.
    std::string_view string();

    const char *_p;
    const char *_end;
    // Per open container: whether it is an array, whether its first element was read.
    std::vector<unsigned char> _open;
    std::string _buffer;
    // The recurring texts met so far, by their UTF-8 bytes.
    struct RecurringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const noexcept
        {
            return std::hash<std::string_view>{}(bytes);
        }
    };
    std::unordered_map<std::string, QString, RecurringHash, std::equal_to<>> _recurring;
};

} // namespace tirven
