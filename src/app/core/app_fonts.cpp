#include "core/app_fonts.h"

#include "core/asset_bundle.h"
#include "core/license_registry.h"

#include <QDir>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString assetText(const QString &relative)
{
    return QString::fromUtf8(AssetBundle::load(relative).value_or(QByteArray()));
}

void loadFontFiles()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    const QDir folder(AssetBundle::path(u"assets/fonts"_s));
    const QStringList files = folder.entryList({u"*.ttf"_s, u"*.otf"_s}, QDir::Files, QDir::Name);
    for (const QString &file : files) {
        if (QFontDatabase::addApplicationFont(folder.filePath(file)) < 0)
            qWarning("Fonte não carregada: %s", qUtf8Printable(file));
    }
}

} // namespace

const TextStyle &AppFonts::studyDisplay()
{
    static const TextStyle style = [] {
        LicenseRegistry::addLicense(
            {{u"Cormorant Garamond"_s}, [] { return assetText(u"assets/fonts/OFL.txt"_s); }});
        LicenseRegistry::addLicense(
            {{u"Manrope"_s}, [] { return assetText(u"assets/fonts/OFL-Manrope.txt"_s); }});
        return TextStyle{
            .family = u"Cormorant Garamond"_s,
            .weight = 600,
            .size = 44,
            .height = 1.08,
            .color = 0xFFF4F0FA,
            .fontFeatures = {{u"tnum"_s, 1}},
        };
    }();
    return style;
}

QCoro::Task<> AppFonts::prepare()
{
    (void)studyDisplay();
    loadFontFiles();
    co_return;
}

} // namespace tirven
