// The signed-in user of the online service as the service describes it, and the outcome of a
// browser sign-in (the bearer token with that user). Immutable values.
#pragma once

#include <QString>

#include <optional>

namespace tirven {

struct OnlineAccount {
    QString name;
    QString email;
    /** The code others type to add this user as a friend. */
    QString friendCode;
    /** Takes part in the community chart. */
    bool community = false;
    /** Id of the user's community group; never an empty text. */
    std::optional<QString> group;
    std::optional<QString> groupName;
    /** Friends may see the user's study time and presence. */
    bool showsTime = false;

    friend bool operator==(const OnlineAccount &, const OnlineAccount &) = default;
};

/** A finished sign-in: the bearer token (never empty) and its account. */
struct OnlineSession {
    QString token;
    OnlineAccount account;
};

} // namespace tirven
