// The update feed: any body the site could send, through the offer's parser; an accepted offer
// keeps its rules, writes back to a feed that reads as the same offer, and verifies without fault.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "base/json.h"
#include "core/update/update_feed.h"
#include "core/update/update_policy.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

namespace tirven::fuzz {

namespace {

QByteArray updateFeedText(const UpdateOffer &offer)
{
    Json feed = Json::object();
    feed["formato"] = 1;
    feed["arquivo"] = utf8(offer.fileName);
    feed["sha256"] = utf8(offer.digest);
    feed["bytes"] = offer.size;
    feed["assinatura"] = offer.signature.toBase64().toStdString();
    feed["canal"] = utf8(offer.channel);
    feed["plataforma"] = utf8(offer.platform);
    feed["versao"] = utf8(offer.versionLabel());
    feed["build"] = offer.version.build;
    feed["esquemaMinimo"] = offer.minimumSchema;
    return toJsonUtf8(feed);
}

} // namespace

void fuzzUpdateFeed(const QByteArray &input)
{
    UpdateOffer offer;
    if (!accepts([&] { offer = UpdateOffer::parse(input); }))
        return;
    static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9._-]+\\.exe$"));
    require(digest.match(offer.digest).hasMatch() && name.match(offer.fileName).hasMatch() && offer.size >= 1,
            "an offer with an invalid file, digest or size");
    require(offer.version.build >= 1 && offer.version.major >= 0 && offer.version.minor >= 0
                && offer.version.patch >= 0,
            "an offer with an invalid version");
    const UpdateOffer again = UpdateOffer::parse(updateFeedText(offer));
    require(again.signedText() == offer.signedText() && again.signature == offer.signature
                && again.version == offer.version,
            "an offer reads back as another offer");
    // No key of this build or of the tests signed the fuzzer's bytes.
    require(!offer.verify(QString(64, QLatin1Char('0'))), "a signature verifies under the zero key");
    (void)judgeOffer(offer);
}

} // namespace tirven::fuzz
