/*
 * Reads the font files of the asset bundle into memory on a worker, registers them with
 * QFontDatabase and builds the app's display style. `prefetch` starts the read and stores its
 * future in one record shared by the process; `prepare` starts it if need be, waits for the bytes
 * and registers them once. The folder's path is taken when the read starts, so the bundle's root
 * must be set before either call.
 */
#include "core/app_fonts.h"

#include "base/async.h"
#include "core/asset_bundle.h"
#include "core/license_registry.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFuture>

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

QString assetText(const QString &relative)
{
    // A licence file that cannot be read gives an empty text, not an error.
    return QString::fromUtf8(AssetBundle::load(relative).value_or(QByteArray()));
}

// The bytes of the bundle's font files, by name. Read in a worker: the interface thread keeps
// answering the start-up's other workers meanwhile and only registers the fonts.
struct FontFiles {
    QStringList names;
    QList<QByteArray> bytes;
};

FontFiles readFontFiles(const QString &folderPath)
{
    const QDir folder(folderPath);
    FontFiles files;
    // Sorted by name, so the fonts are registered in the same order on each run.
    files.names = folder.entryList({u"*.ttf"_s, u"*.otf"_s}, QDir::Files, QDir::Name);
    for (const QString &name : std::as_const(files.names)) {
        QFile file(folder.filePath(name));
        // A file that does not open still adds an entry: `names` and `bytes` are matched by index
        // in `prepare`.
        files.bytes.append(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}

// One read and one registration for the process, whichever engine asks first.
struct FontLoad {
    std::optional<QFuture<FontFiles>> reading;
    bool registered = false;
};

FontLoad &fontLoad()
{
    static FontLoad load;
    return load;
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

void AppFonts::prefetch()
{
    FontLoad &load = fontLoad();
    // A read already started is kept, even if the bundle's root has changed since.
    if (!load.reading)
        load.reading = QtConcurrent::run(&workerPool(), &readFontFiles, AssetBundle::path(u"assets/fonts"_s));
}

QCoro::Task<> AppFonts::prepare()
{
    (void)studyDisplay();
    prefetch();
    FontLoad &load = fontLoad();
    // A QFuture is a handle to shared state, so several `prepare` calls can wait for the same
    // read.
    QFuture<FontFiles> reading = *load.reading;
    const FontFiles files = co_await reading;
    // Tested after the wait, since two calls may be suspended on the read together: the first to
    // resume registers the fonts, the other leaves.
    if (std::exchange(load.registered, true))
        co_return;
    for (qsizetype i = 0; i < files.names.size(); ++i) {
        if (QFontDatabase::addApplicationFontFromData(files.bytes.at(i)) < 0)
            qWarning("Fonte não carregada: %s", qUtf8Printable(files.names.at(i)));
    }
}

} // namespace tirven
