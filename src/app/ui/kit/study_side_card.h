// The card in which pages show their side panels: rounded or shaped like a folder, on the
// panel tone with a hairline, or as frosted glass over the wallpaper. `StudyCardWell` pads a
// child inside such a card.
#pragma once

#include "ui/kit/folder_shape.h"

#include <QMargins>
#include <QWidget>

#include <optional>

namespace tirven {

struct StudySideCardArgs {
    bool glass = false;
    /** The corner radius of a card that is not a folder (16 when none). */
    std::optional<qreal> radius;
    bool folder = false;
    /** The text scale factor; the folder tab widens with it (clamped to [1, 3]). */
    qreal textScale = 1;
};

class StudySideCard final : public QWidget {
public:
    /** Takes ownership of `child`. */
    StudySideCard(QWidget *child, StudySideCardArgs args = {}, QWidget *parent = nullptr);

    [[nodiscard]] const StudySideCardArgs &args() const { return _args; }
    /** The page's text scale changed: the folder tab is drawn for it. */
    void setTextScale(qreal scale);
    /** The folder outline of this card for the current theme (a folder card only). */
    [[nodiscard]] TirFolderBorder folderBorder() const;
    /** The inner padding: 24, 16, 24, 24 for a folder, 24 all round otherwise. */
    [[nodiscard]] static QMargins padding(bool folder);
    /** The outline of the card in `rect`. */
    [[nodiscard]] QPainterPath shapeIn(const QRectF &rect) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StudySideCardArgs _args;
};

class StudyCardWell final : public QWidget {
public:
    /** Takes ownership of `child`. */
    StudyCardWell(QWidget *child, QMargins padding, QWidget *parent = nullptr);
};

} // namespace tirven
