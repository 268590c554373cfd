/*
 * Checks the study display style, the loading of two font families with their licences, and the
 * registration of third-party notices. The style is compared as plain values, while the loading
 * test points the asset bundle at the built assets, waits for prepare() and then asks Qt what it
 * has loaded. The font database and the licence registry are shared by the whole process, so the
 * checks count entries per package or measure growth from a starting size.
 */
#include "core/app_fonts.h"
#include "core/asset_bundle.h"
#include "core/license_registry.h"
#include "core/third_party_notices.h"

#include "support/fakes/fake_engine.h"
#include "support/sync_wait.h"

#include <QFontDatabase>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Adds one for an entry that names the package, so a licence registered twice gives 2 where a
// plain search would still succeed.
qsizetype countCovering(const QString &package)
{
    qsizetype count = 0;
    for (const LicenseEntry &entry : LicenseRegistry::entries())
        count += entry.packages.contains(package);
    return count;
}

} // namespace

TEST(AppFonts, studyDisplayStyle)
{
    const TextStyle &style = AppFonts::studyDisplay();
    EXPECT_EQ(style.family, u"Cormorant Garamond"_s);
    EXPECT_EQ(style.weight, 600);
    EXPECT_EQ(style.size, 44);
    EXPECT_DOUBLE_EQ(style.height, 1.08);
    EXPECT_EQ(style.color, 0xFFF4F0FAu);
    EXPECT_EQ(style.fontFeatures, (QList<std::pair<QString, int>>{{u"tnum"_s, 1}}));
    EXPECT_EQ(&AppFonts::studyDisplay(), &style);
}

TEST(AppFonts, prepareLoadsBothFamiliesFromTheBundleAndRegistersTheirLicences)
{
    // The root has to be set before prepare(), which takes the font files from the bundle.
    AssetBundle::setRoot(test::builtAssetFolder());
    test::syncWait(AppFonts::prepare());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(u"Cormorant Garamond"_s));
    EXPECT_TRUE(families.contains(u"Manrope"_s));
    // QFontInfo reports the font Qt actually matched, so a silent fallback shows up here as
    // another family name.
    EXPECT_EQ(QFontInfo(AppFonts::studyDisplay().font()).family(), u"Cormorant Garamond"_s);

    EXPECT_EQ(countCovering(u"Cormorant Garamond"_s), 1);
    EXPECT_EQ(countCovering(u"Manrope"_s), 1);
    for (const LicenseEntry &entry : LicenseRegistry::entries()) {
        if (entry.packages.contains(u"Cormorant Garamond"_s)) {
            EXPECT_TRUE(entry.text().startsWith(u"Copyright 2015 The Cormorant Project Authors"_s));
            EXPECT_TRUE(entry.text().contains(u"SIL OPEN FONT LICENSE Version 1.1"_s));
        }
        if (entry.packages.contains(u"Manrope"_s)) {
            EXPECT_TRUE(entry.text().contains(u"Mikhail Sharanda"_s));
        }
    }
}

TEST(ThirdPartyNotices, registeringTwiceListsEachNoticeOnce)
{
    const qsizetype before = LicenseRegistry::entries().size();
    ThirdPartyNotices::registerNotices();
    ThirdPartyNotices::registerNotices();
    const QList<LicenseEntry> entries = LicenseRegistry::entries();
    // Seven new entries after two calls, not fourteen. The assertion stops the test on a mismatch
    // because the indexes below reach before + 6.
    ASSERT_EQ(entries.size(), before + 7);
    const QStringList first = entries[before].packages;
    EXPECT_TRUE(first.front().contains(u"(fumaça da sessão)"_s));
    EXPECT_TRUE(entries[before + 6].packages.front().contains(u"(Configurações)"_s));
    for (qsizetype i = before; i < entries.size(); ++i)
        EXPECT_FALSE(entries[i].text().isEmpty());
}
