// What this build accepts from the update feed: its own version, channel, platform and the
// highest data schema it can hand over, and the verdict on a parsed offer.
#pragma once

#include "core/update/release_version.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tirven {

struct UpdateOffer;

enum class UpdateVerdict { install, upToDate, rejected };

struct UpdatePolicy {
    /** The version of this build. */
    static constexpr ReleaseVersion kInstalledVersion{.major = 1, .minor = 0, .patch = 0, .build = 343};
    /** The schema version this build writes; an offer needing more is refused. */
    static constexpr qint64 kHighestMinimumSchema = 34;
    static constexpr auto kChannel = "development";
    static constexpr auto kPlatform = "windows-x64";

    /** Whether an offer with these conditions may replace the installed build. */
    [[nodiscard]] static bool accepts(const QString &channel, const ReleaseVersion &installed,
                                      qint64 minimumSchema, const ReleaseVersion &offered,
                                      const QString &platform);
};

/**
 * The public keys the feed is verified with, in the order they are tried: a setting of the
 * build (64 lower-case hexadecimal digits each). Without any, every feed is rejected.
 */
[[nodiscard]] QStringList builtInUpdateKeys();

/** The verdict on `offer` against the installed build (this build's version when none). */
[[nodiscard]] UpdateVerdict judgeOffer(const UpdateOffer &offer,
                                       const std::optional<ReleaseVersion> &installed = std::nullopt,
                                       const std::optional<QString> &publicKeyHex = std::nullopt);

} // namespace tirven
