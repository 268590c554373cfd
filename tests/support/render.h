// Renders a widget to an image and, for a person to look at, to a PNG under
// the build folder (test-output/).
#pragma once

#include <QImage>
#include <QString>

class QColor;
class QRegion;
class QWidget;

namespace tirven::test {

/** The build folder the test program belongs to: the programs sit in its tests/ folder. Found
    at run time, so that no object of the tests holds the folder's path and ccache can share
    them between clones of the tree. */
QString buildFolder();

/** The folder of the pictures the tests save: test-output/ under the build folder. */
QString testOutputFolder();

/** Lays out and paints `widget` at its current size (or `size` when given). */
QImage renderWidget(QWidget &widget, QSize size = {});

/** Renders `widget` and saves it as test-output/<name>.png; returns the saved path, or an
    empty one when the picture could not be written. */
QString saveWidgetPng(QWidget &widget, const QString &name, QSize size = {});

/** Saves `image` as test-output/<name>.png; returns the saved path, or an empty one when the
    picture could not be written. */
QString saveImagePng(const QImage &image, const QString &name);

/** The contrast ratio of two opaque colours (1 to 21), from their relative luminance as the
    accessibility guidelines define it: 3 is the least a focus mark needs against what it touches. */
double contrast(const QColor &a, const QColor &b);

/** The relative luminance of an opaque colour (0 to 1), as `contrast` reads it. */
double luminance(const QColor &color);

/** The largest difference of one channel (alpha included) between two pictures, both read as
    premultiplied ARGB: over the whole of them, or only inside `where`. 256 when their sizes
    differ, so that a picture of the wrong size never passes for an equal one. */
int largestDifference(const QImage &a, const QImage &b);
int largestDifference(const QImage &a, const QImage &b, const QRegion &where);

} // namespace tirven::test
