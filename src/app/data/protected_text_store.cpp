#include "data/protected_text_store.h"

#include "base/base64.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The parsed envelope, or none when the text is no JSON object with "protegido".
std::optional<Json> envelopeOf(const QString &text)
{
    Json value;
    try {
        value = parseJson(QStringView(text));
    } catch (const FormatError &) {
        return std::nullopt;
    }
    if (!value.is_object() || !value.contains("protegido"))
        return std::nullopt;
    return value;
}

// Sessions of older versions were kept as plain JSON with the token in the clear.
bool isPlainSession(const QString &text)
{
    try {
        Json value = parseJson(QStringView(text));
        return value.is_object() && value.contains("token") && value["token"].is_string();
    } catch (const FormatError &) {
        return false;
    }
}

QCoro::Task<> writeSealed(FileSidebarLayoutStore store, std::shared_ptr<const DataProtector> protector,
                          QString text)
{
    QByteArray sealed = co_await protector->protect(text.toUtf8());
    // A sealed form the host cannot take back would be written fine and then never open again:
    // refuse it while the old file is still there.
    if (sealed.size() > DataProtector::kMaxBytes)
        throw RangeError(u"Tamanho inválido."_s);
    Json envelope = Json::object();
    envelope["protegido"] = "windows";
    envelope["versao"] = 1;
    envelope["dados"] = utf8(toBase64(sealed));
    co_await store.write(toJsonText(envelope));
}

QCoro::Task<std::optional<QString>> readSealed(FileSidebarLayoutStore store,
                                               std::shared_ptr<const DataProtector> protector)
{
    std::optional<QString> text = co_await store.read();
    if (!text)
        co_return std::nullopt;
    std::optional<Json> envelope = envelopeOf(*text);
    if (!envelope) {
        if (isPlainSession(*text)) {
            // The plain file still reads; sealing is simply tried again on the next read.
            try {
                co_await writeSealed(store, protector, *text);
            } catch (...) {
            }
        }
        co_return text;
    }
    const Json &kind = (*envelope)["protegido"];
    if (!kind.is_string() || kind.get_ref<const std::string &>() != "windows")
        throw FormatError(u"Sessão protegida de outro jeito."_s);
    auto version = envelope->find("versao");
    if (version == envelope->end() || !version->is_number_integer()
        || (version->is_number_unsigned() ? version->get<quint64>() > 1 : version->get<qint64>() > 1))
        throw FormatError(u"Sessão de uma versão mais nova."_s);
    auto data = envelope->find("dados");
    if (data == envelope->end() || !data->is_string())
        throw FormatError(u"Sessão sem dados."_s);
    QByteArray sealed = parseBase64(qstr(data->get_ref<const std::string &>()));
    QByteArray opened = co_await protector->unprotect(sealed);
    std::optional<QString> result = text::fromUtf8Strict(opened);
    if (!result)
        throw FormatError(u"Texto UTF-8 inválido."_s);
    co_return result;
}

} // namespace

ProtectedTextStore::ProtectedTextStore(QString file, std::shared_ptr<const DataProtector> protector)
    : _store(std::move(file))
    , _protector(std::move(protector))
{
}

// Reads run in line with writes too: a read that seals an old plain session must not put it back
// over a text written meanwhile.

QCoro::Task<std::optional<QString>> ProtectedTextStore::read() const
{
    return _chain.run([store = _store, protector = _protector] { return readSealed(store, protector); });
}

QCoro::Task<> ProtectedTextStore::write(QString text) const
{
    return _chain.run([store = _store, protector = _protector, text = std::move(text)] {
        return writeSealed(store, protector, text);
    });
}

QCoro::Task<> ProtectedTextStore::remove() const
{
    return _chain.run([store = _store] { return store.remove(); });
}

} // namespace tirven
