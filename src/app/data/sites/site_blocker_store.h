// Where the site-blocker controller keeps its list: the file of the data folder, or a fake in
// tests.
#pragma once

#include "domain/sites/blocked_site.h"

#include <QCoroTask>
#include <QList>

namespace tirven {

class SiteBlockerStore {
public:
    virtual ~SiteBlockerStore() = default;

    /** The stored list, checked whole; an empty list when there is none yet. */
    [[nodiscard]] virtual QCoro::Task<QList<BlockedSite>> load() = 0;
    /** Replaces the stored list; the caller hands a list that meets the list's rules. */
    [[nodiscard]] virtual QCoro::Task<> save(QList<BlockedSite> sites) = 0;
};

} // namespace tirven
