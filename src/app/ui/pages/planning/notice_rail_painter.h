// The rail of the notice board: a knot beside the goal and one curved string from it to the
// date block of every notice, tinted by the milestone's status, glowing green once it is done.
// It measures the board's controls at every paint; geometry and grouping are pure functions.
#pragma once

#include "ui/pages/planning/notice_strings.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace tirven {

/** One notice as the rail draws it. */
struct RailMark {
    QString id;
    bool done = false;
    /** Unticked last on this board. */
    bool fading = false;
    /** The notice's date block. */
    QPointer<QWidget> key;
    /** Completed last on this board. */
    bool latest = false;
    bool overdue = false;
    bool urgent = false;
};

/** Where the rail lies: the knot, and one string and branch per anchored mark. */
struct NoticeRailGeometry {
    QPointF hub;
    /** The resting strings, in mark order. */
    QList<NoticeString> strings;
    /** The strings as drawn (moved by their displacement). */
    QList<QPainterPath> branches;
    /** For each branch, the index of its mark. */
    QList<int> marks;
    double longest = 0;
};

/** The paths to stroke, grouped by how they are drawn. */
struct NoticeRailGroups {
    QPainterPath base;
    QPainterPath urgent;
    QPainterPath overdue;
    /** Glow groups by strength, in the order first filled. */
    QList<std::pair<double, QPainterPath>> glow;
    QList<std::pair<double, QPainterPath>> fadingGlow;
    /** The knot's strength. */
    double hub = 0;
};

class NoticeRailPainter {
public:
    static constexpr qreal kHubOffset = 32;
    /** The blur of the glow's halo and of the lit knot's halo. */
    static constexpr double kHaloSigma = 3;

    QPointer<QWidget> board;
    QPointer<QWidget> goal;
    QList<RailMark> marks;
    /** The drawing-in, 0 … 1. */
    double draw = 1;
    /** The glow of the last completion or untick, 0 … 1. */
    double lit = 1;
    NoticeStrings *strings = nullptr;
    bool wasAllDone = false;

    /** The room for the strings: 40 when narrow, else clamp(count × 22.32 + 24, 64, 120) − 8. */
    [[nodiscard]] static double fanFor(int count, bool narrow);

    /** The rail for a goal text at `goal` and the date blocks at `anchors` (mark index, box), all in
        board coordinates; none when there is no goal or no anchor. Displacements come from `strings`. */
    [[nodiscard]] static std::optional<NoticeRailGeometry>
    layout(const std::optional<QRectF> &goal, const QList<std::pair<int, QRectF>> &anchors,
           const QList<RailMark> &marks, const NoticeStrings *strings);
    [[nodiscard]] static NoticeRailGroups group(const NoticeRailGeometry &geometry,
                                                const QList<RailMark> &marks, double draw, double lit,
                                                bool wasAllDone);
    /** The part of `path` within its first `length` units, contour by contour. */
    [[nodiscard]] static QPainterPath upTo(const QPainterPath &path, double length);
    [[nodiscard]] static bool allDone(const QList<RailMark> &marks);

    /** Measures the board, hands the strings their resting shapes and paints. */
    void paint(QPainter &painter) const;
};

} // namespace tirven
