/*
 * Paints widgets off screen into images, writes images as PNG files, and measures pictures and
 * colours for assertions. Saving a widget renders it first and then takes the same path as saving
 * an image, which creates the output folder when needed. The measuring functions work on values
 * alone and need no widget.
 */
#include "support/render.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QRegion>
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
    // The default QSize is invalid and leaves the widget's size alone.
    if (size.isValid())
        widget.resize(size);
    // Must be set before show(), or a real window would appear.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    QApplication::processEvents();
    // Sized in device pixels: a 100x50 widget at ratio 2 needs 200x100. Setting the same ratio on
    // the image keeps painting in logical coordinates.
    QImage image(widget.size() * widget.devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(widget.devicePixelRatioF());
    // A new QImage holds uninitialised pixels, which would show wherever the widget paints
    // nothing.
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

double luminance(const QColor &color)
{
    // Undoes the sRGB transfer curve, because the weights below apply to linear light.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF())
        + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so argument order does not matter: black and white give 1.05
    // / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int largestDifference(const QImage &a, const QImage &b)
{
    return largestDifference(a, b, QRegion(a.rect()));
}

int largestDifference(const QImage &a, const QImage &b, const QRegion &where)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (const QRect &part : where) {
        // Clipping keeps the column index inside the scan lines when `where` reaches past the
        // picture.
        const QRect in = part.intersected(x.rect());
        for (int row = in.top(); row <= in.bottom(); ++row) {
            const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
            const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
            for (int col = in.left(); col <= in.right(); ++col) {
                for (const int shift : {0, 8, 16, 24})
                    largest = std::max(
                        largest, std::abs(int((p[col] >> shift) & 0xFF) - int((q[col] >> shift) & 0xFF)));
            }
        }
    }
    // Stays 0 when `where` covers no pixel of the picture.
    return largest;
}

} // namespace tirven::test
