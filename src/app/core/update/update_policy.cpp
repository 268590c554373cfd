/*
 * Decides what to do with a parsed offer: install it, ignore it as not newer, or reject it.
 * `judgeOffer` checks the signature first, then the conditions, then the version.
 */
#include "core/update/update_policy.h"

#include "core/update/update_feed.h"

using namespace Qt::StringLiterals;

#ifndef TIRVEN_UPDATE_PUBLIC_KEYS
#define TIRVEN_UPDATE_PUBLIC_KEYS ""
#endif

namespace tirven {

bool UpdatePolicy::accepts(const QString &channel, const ReleaseVersion &installed, qint64 minimumSchema,
                           const ReleaseVersion &offered, const QString &platform)
{
    // The build number decides between equal versions: over 1.0.0 build 343, build 344 is accepted
    // and 343 is not.
    return channel == QLatin1StringView(kChannel) && platform == QLatin1StringView(kPlatform)
        && minimumSchema <= kHighestMinimumSchema && offered > installed;
}

QStringList builtInUpdateKeys()
{
    // Set at configure time (TIRVEN_UPDATE_PUBLIC_KEYS, keys separated by ';').
    return QString::fromLatin1(TIRVEN_UPDATE_PUBLIC_KEYS).split(u';', Qt::SkipEmptyParts);
}

UpdateVerdict judgeOffer(const UpdateOffer &offer, const std::optional<ReleaseVersion> &installed,
                         const std::optional<QString> &publicKeyHex)
{
    if (!offer.verify(publicKeyHex))
        return UpdateVerdict::rejected;
    // `accepts` tests these conditions too, but its false would read as `upToDate`. Tested here
    // first, a mismatch is `rejected`, and past this point only the version comparison can fail.
    if (offer.channel != QLatin1StringView(UpdatePolicy::kChannel)
        || offer.platform != QLatin1StringView(UpdatePolicy::kPlatform)
        || offer.minimumSchema > UpdatePolicy::kHighestMinimumSchema)
        return UpdateVerdict::rejected;
    return UpdatePolicy::accepts(offer.channel, installed.value_or(UpdatePolicy::kInstalledVersion),
                                 offer.minimumSchema, offer.version, offer.platform)
        ? UpdateVerdict::install
        : UpdateVerdict::upToDate;
}

} // namespace tirven
