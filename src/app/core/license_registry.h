// The licences of the works the app carries (fonts, icon sets, techniques, texts), listed on
// the licence page in the order they were added. Texts are read only when the page asks.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tirven {

struct LicenseEntry {
    QStringList packages; // what the licence covers, as shown
    std::function<QString()> text; // the full licence text, read on demand
};

class LicenseRegistry {
public:
    static void addLicense(LicenseEntry entry);
    [[nodiscard]] static QList<LicenseEntry> entries();
};

} // namespace tirven
