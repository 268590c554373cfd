/*
 * Keeps one process-wide list of licences in the order added; `entries` hands out a copy of it.
 */
#include "core/license_registry.h"

namespace tirven {

namespace {

QList<LicenseEntry> &registered()
{
    static QList<LicenseEntry> all;
    return all;
}

} // namespace

void LicenseRegistry::addLicense(LicenseEntry entry)
{
    registered().append(std::move(entry));
}

QList<LicenseEntry> LicenseRegistry::entries()
{
    return registered();
}

} // namespace tirven
