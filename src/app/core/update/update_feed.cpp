/*
 * Reads the update feed's JSON into an offer and checks the offer's Ed25519 signature. `parse`
 * checks the form of the fields and throws at the first bad one; it does not check the signature.
 * `verify` rebuilds the signed text from the parsed fields and tries the keys in turn, so a caller
 * must parse, then verify, before using what the offer says.
 */
#include "core/update/update_feed.h"

#include "base/base64.h"
#include "base/json.h"
#include "core/update/update_policy.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <limits>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

[[noreturn]] void throwFeedField(const char *key)
{
    throw FormatError(u"Campo inválido: "_s + QString::fromLatin1(key));
}

QString feedText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throwFeedField(key);
    return qstr(it->get_ref<const std::string &>());
}

// An integer written without a fraction part; 5.0 is a real, not a size.
qint64 feedInteger(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        throwFeedField(key);
    // The JSON library keeps non-negative integers as unsigned 64-bit values. 9223372036854775807
    // still fits; one more would turn negative in the cast, so it is refused first.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            throwFeedField(key);
        return qint64(value);
    }
    // Negative numbers come through here; a field's own range is the caller's to check.
    return it->get<qint64>();
}

std::optional<QByteArray> updateKeyBytes(const QString &hex)
{
    static const QRegularExpression pattern(u"^[0-9a-fA-F]{64}$"_s);
    // Checked before decoding because `fromHex` skips characters that are not hexadecimal instead
    // of failing.
    if (!pattern.match(hex).hasMatch())
        return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

} // namespace

QUrl updateFeedUri(const QUrl &site)
{
    QUrl feed = site;
    // Replaces the path alone; scheme, host and port stay those of `site`.
    feed.setPath(QString::fromLatin1(kUpdateFeedPath));
    return feed;
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

UpdateOffer UpdateOffer::parse(const QByteArray &utf8)
{
    Json document;
    try {
        document = parseJson(utf8);
    } catch (const Error &) {
        // The JSON reader's error is replaced by the feed's own message.
        throw FormatError(u"Resposta de atualização inválida."_s);
    }
    if (!document.is_object())
        throw FormatError(u"Formato de atualização desconhecido."_s);
    const auto format = document.find("formato");
    // The number must be an integer: 1 is accepted, 1.0 is a real and is refused.
    if (format == document.end() || !format->is_number_integer() || *format != 1)
        throw FormatError(u"Formato de atualização desconhecido."_s);

    UpdateOffer offer;
    offer.fileName = feedText(document, "arquivo");
    offer.digest = feedText(document, "sha256");
    offer.size = feedInteger(document, "bytes");
    // No slash, backslash or colon is allowed, so the name cannot carry a folder or a drive.
    static const QRegularExpression namePattern(u"^[A-Za-z0-9._-]+\\.exe$"_s);
    static const QRegularExpression digestPattern(u"^[0-9a-f]{64}$"_s);
    if (!namePattern.match(offer.fileName).hasMatch() || !digestPattern.match(offer.digest).hasMatch()
        || offer.size < 1)
        throw FormatError(u"Arquivo de atualização inválido."_s);

    // Only the encoding is checked here; `verify` checks the length.
    std::optional<QByteArray> signature = fromBase64Strict(feedText(document, "assinatura"));
    if (!signature)
        throw FormatError(u"Assinatura inválida."_s);
    offer.signature = std::move(*signature);

    offer.channel = feedText(document, "canal");
    offer.platform = feedText(document, "plataforma");
    const QString version = feedText(document, "versao");
    const qint64 build = feedInteger(document, "build");
    offer.version = ReleaseVersion::parse(version, build);
    offer.minimumSchema = feedInteger(document, "esquemaMinimo");
    return offer;
}

// The signer must produce the same bytes: another order, separator or first line makes existing
// signatures fail. Numbers are written back from their parsed values, which works for the version
// because `parse` refuses leading zeros.
QString UpdateOffer::signedText() const
{
    return QStringList{u"tirven-atualizacao-1"_s,
                       channel,
                       platform,
                       versionLabel(),
                       QString::number(version.build),
                       QString::number(minimumSchema),
                       fileName,
                       QString::number(size),
                       digest}
        .join(u'\n');
}

bool UpdateOffer::verify(const std::optional<QString> &publicKeyHex) const
{
    // The verification reads crypto_sign_BYTES bytes whatever the array holds, so a shorter
    // signature would be read past its end.
    if (signature.size() != crypto_sign_BYTES)
        return false;
    // Returns 1 when the library is already initialised, so only a negative result is a failure.
    if (sodium_init() < 0)
        return false;
    // A key passed in replaces the built-in ones; it is not tried in addition to them.
    const QStringList keys = publicKeyHex ? QStringList{*publicKeyHex} : builtInUpdateKeys();
    const QByteArray message = signedText().toUtf8();
    for (const QString &hex : keys) {
        const std::optional<QByteArray> key = updateKeyBytes(hex);
        // A malformed key is skipped, so the next one still gets its turn.
        if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
            continue;
        // Zero means the signature matches; one matching key is enough.
        if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                        reinterpret_cast<const unsigned char *>(message.constData()),
                                        std::size_t(message.size()),
                                        reinterpret_cast<const unsigned char *>(key->constData()))
            == 0)
            return true;
    }
    return false;
}

} // namespace tirven
