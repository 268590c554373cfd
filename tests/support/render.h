// Renders a widget to an image and, for a person to look at, to a PNG under
// the build folder (test-output/).
#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace tirven::test {

/** Lays out and paints `widget` at its current size (or `size` when given). */
QImage renderWidget(QWidget &widget, QSize size = {});

/** Renders `widget` and saves it as test-output/<name>.png; returns the saved path. */
QString saveWidgetPng(QWidget &widget, const QString &name, QSize size = {});

/** Saves `image` as test-output/<name>.png; returns the saved path. */
QString saveImagePng(const QImage &image, const QString &name);

} // namespace tirven::test
