/*
 * Carries a selection without images as versioned JSON text, out through encodeNoteFragment and
 * back through decodeNoteFragment. Encoding strips clozes, validates and then serialises. Decoding
 * checks the envelope and the shape of each run, lets noteDocumentFromJson build the document and
 * validates the result, so both directions share the rules of validateNoteFragmentDocument.
 * prepareNoteFragment and parseNoteFragment do the same work but move larger inputs to a worker.
 */
#include "data/notes/note_fragment.h"

#include "base/async.h"
#include "base/errors.h"
#include "data/notes/note_document_codec.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

using Limits = NoteFragmentLimits;

// Each high surrogate needs a low one right after it, so a selection cut through the middle of an
// emoji fails.
bool fragmentWellFormedUtf16(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

// Math runs return early because kObjectChar, which a text run may not contain, is the text they
// must have.
void fragmentCheckRun(const NoteRun &run)
{
    // The style must survive its own writer and reader; their refusal is the caller's message.
    (void)noteStyleFromJson(toJson(run.style()));
    if (run.isMath()) {
        if (run.text() != QString(QChar(kObjectChar)))
            throw FormatError(u"Expressão copiada inválida."_s);
        return;
    }
    if (run.text().contains(QChar(kObjectChar)) || run.text().contains(QChar(0)))
        throw FormatError(u"Texto copiado contém objeto inválido."_s);
    if (!fragmentWellFormedUtf16(run.text()))
        throw FormatError(u"Selecione o caractere inteiro para copiar."_s);
}

// A parsed 1 is unsigned while a 1 set from an int is signed, so both kinds are compared; 1.0 is
// refused. `expected` must not be negative, as the unsigned comparison would wrap it.
bool fragmentIsInteger(const Json &value, qint64 expected)
{
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() == std::uint64_t(expected);
    return value.is_number_integer() && value.get<std::int64_t>() == expected;
}

NoteDocumentRef fragmentDecode(const QString &text)
{
    // Each UTF-16 unit takes at least one UTF-8 byte, so the cheap size test can refuse a huge
    // text before utf8Length walks it.
    if (text.size() > Limits::maxJsonBytes || utf8Length(text) > Limits::maxJsonBytes)
        throw FormatError(u"Seleção copiada grande demais."_s);
    const Json root = parseJson(QStringView(text));

    // The contains tests must precede the lookups: operator[] on a const nlohmann object requires
    // the key to exist. A size of 3 with three known keys shuts out extra ones.
    if (!root.is_object() || root.size() != 3 || !root.contains("format") || !root.contains("version")
        || !root.contains("runs") || !root["format"].is_string()
        || root["format"].get<std::string>() != kNoteFragmentFormat || !fragmentIsInteger(root["version"], 1)
        || !root["runs"].is_array())
        throw FormatError(u"Formato de anotação copiada inválido ou mais recente."_s);

    const Json &runs = root["runs"];
    if (runs.empty() || runs.size() > std::size_t(Limits::maxRuns))
        throw FormatError(u"Seleção copiada inválida ou grande demais."_s);
    qsizetype total = 0;
    for (const Json &run : runs) {
        bool shaped = run.is_object() && run.contains("text") && run["text"].is_string()
            && run.contains("style") && run["style"].is_object();
        if (shaped) {
            // imageId is not among these keys, which keeps image runs out.
            for (const auto &[key, value] : run.items())
                shaped = shaped && (key == "text" || key == "style" || key == "math");
        }
        if (!shaped)
            throw FormatError(u"Trecho de anotação copiada inválido."_s);
        total += qstr(run["text"].get<std::string>()).size();
        if (total > Limits::maxTextUnits)
            throw FormatError(u"Seleção copiada grande demais."_s);
        if (!isNoteFragmentStyle(run["style"]))
            throw FormatError(u"Formatação copiada inválida."_s);
    }
    NoteDocumentRef document = noteDocumentFromJson(runs);
    validateNoteFragmentDocument(*document);
    return document;
}

} // namespace

// Counts without encoding: "aé€😀" gives 1 + 2 + 3 + 4 = 10 bytes for 5 units. A lone surrogate
// counts 3, the size of the replacement character U+FFFD.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

void validateNoteFragmentDocument(const NoteDocument &document)
{
    const QList<NoteRun> &runs = document.runs();
    const bool hasImage =
        std::any_of(runs.begin(), runs.end(), [](const NoteRun &run) { return run.isImage(); });
    if (runs.isEmpty() || runs.size() > Limits::maxRuns || document.length() > Limits::maxTextUnits
        || hasImage)
        throw FormatError(u"Selecione texto e expressões sem imagens, em um trecho menor."_s);
    for (const NoteRun &run : runs)
        fragmentCheckRun(run);
}

QString encodeNoteFragment(const NoteDocumentRef &document)
{
    // Clozes go first because isNoteFragmentStyle refuses a style with a cloze key; left in, the
    // copy could not be decoded again.
    const NoteDocumentRef plain = withoutCloze(document);
    validateNoteFragmentDocument(*plain);
    Json root = Json::object();
    root["format"] = kNoteFragmentFormat;
    root["version"] = 1;
    root["runs"] = toJson(*plain);
    QString text = toJsonText(root);
    if (utf8Length(text) > Limits::maxJsonBytes)
        throw FormatError(u"Seleção grande demais para copiar com formatação."_s);
    return text;
}

QCoro::Task<QString> prepareNoteFragment(NoteDocumentRef document)
{
    // Either measure is enough: a short text in many runs is still long to write, since each run
    // carries a whole style object.
    if (document->length() >= Limits::workerTextUnits || document->runs().size() >= Limits::workerRuns) {
        QCoro::Task<QString> encoded = runInWorker(encodeNoteFragment, std::move(document));
        co_return co_await std::move(encoded);
    }
    co_return encodeNoteFragment(document);
}

NoteDocumentRef decodeNoteFragment(const QString &text)
{
    // Leaves callers one type to catch: a FormatError keeps its own message, and anything else
    // becomes the general one.
    try {
        return fragmentDecode(text);
    } catch (const FormatError &) {
        throw;
    } catch (...) {
        throw FormatError(u"Anotação copiada inválida."_s);
    }
}

QCoro::Task<NoteDocumentRef> parseNoteFragment(QString text)
{
    // Measured on the JSON text and not on the document's, so a selection encoded inline may still
    // be decoded in a worker.
    if (text.size() >= Limits::workerTextUnits) {
        // The worker gets its own copy of the text.
        const auto decode = [](const QString &own) { return decodeNoteFragment(own); };
        QCoro::Task<NoteDocumentRef> decoded = runInWorker(decode, std::move(text));
        co_return co_await std::move(decoded);
    }
    co_return decodeNoteFragment(text);
}

bool isNoteFragmentStyle(const Json &style)
{
    if (!style.is_object())
        return false;
    const bool hasAlign = style.contains("align");
    if (hasAlign) {
        const Json &align = style["align"];
        if (!align.is_string())
            return false;
        const std::string name = align.get<std::string>();
        if (name != "center" && name != "right" && name != "justify")
            return false;
    }
    // Six keys, or seven with align, all from the list below, can only be the full set, so a
    // missing key is caught without looking for each. The types of values other than align are
    // left to noteStyleFromJson.
    if (style.size() != (hasAlign ? 7u : 6u))
        return false;
    for (const auto &[key, value] : style.items()) {
        if (key != "align" && key != "bold" && key != "italic" && key != "underline" && key != "color"
            && key != "highlight" && key != "fontSize")
            return false;
    }
    return true;
}

} // namespace tirven
