#include "support/render.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QWidget>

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

} // namespace tirven::test
