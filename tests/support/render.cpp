#include "support/render.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tirven::test {

QString buildFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

QString testOutputFolder()
{
    return buildFolder() + QStringLiteral("/test-output");
}

QImage renderWidget(QWidget &widget, QSize size)
{
    if (size.isValid())
        widget.resize(size);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QApplication::processEvents();
    QImage image(widget.size() * widget.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(widget.devicePixelRatioF());
    image.fill(Qt::transparent);
    widget.render(&image);
    return image;
}

QString saveWidgetPng(QWidget &widget, const QString &name, QSize size)
{
    return saveImagePng(renderWidget(widget, size), name);
}

QString saveImagePng(const QImage &image, const QString &name)
{
    const QString dir = testOutputFolder();
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // An empty path when nothing was written, so that the tests' checks on it can fail: a
    // picture left by an earlier run would otherwise pass for this run's.
    return image.save(path, "PNG") ? path : QString();
}

double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace tirven::test
