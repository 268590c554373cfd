// The user's friends and friend requests as the service lists them, in the service's order.
#pragma once

#include "domain/insights/chart_compare.h"

#include <QList>
#include <QString>

namespace tirven {

/** A person in a friend request. */
struct FriendPerson {
    QString name;
    QString code;

    friend bool operator==(const FriendPerson &, const FriendPerson &) = default;
};

struct FriendsList {
    QList<OnlineFriend> friends;
    /** Requests this user received. */
    QList<FriendPerson> received;
    /** Requests this user sent. */
    QList<FriendPerson> sent;
};

} // namespace tirven
