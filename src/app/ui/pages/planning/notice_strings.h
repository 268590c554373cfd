// The swing of the notice board's strings: which strings a pointer sweep
// crossed, the kick it gives them and their damped-spring motion until they
// settle. Only moving strings carry a displacement and a velocity.
#pragma once

#include "base/listenable.h"

#include <QList>
#include <QPointF>
#include <QVariant>

#include <chrono>
#include <optional>

namespace tirven {

/** One string: a cubic Bézier from its left end `p0` to its right end `p3`. */
struct NoticeString {
    QVariant key;
    QPointF p0;
    QPointF p1;
    QPointF p2;
    QPointF p3;
};

class NoticeStrings final : public ChangeNotifier {
public:
    static constexpr double kOmega = 13.823007675795091; // 2π × 2.2 rad/s
    static constexpr double kOmegaSquared = 191.07554120509002;
    static constexpr double kDamping = 5.529203070318037; // 2ζω with ζ = 0.2
    static constexpr double kMaxAmplitude = 22;
    static constexpr double kMinSpeed = 4;
    static constexpr double kMaxSpeed = 22;
    static constexpr double kDistanceFactor = 1.2;

    NoticeStrings() = default;

    [[nodiscard]] const QList<NoticeString> &strings() const { return _strings; }
    /** The board replaces the list whenever it lays out; motion of known keys carries on. */
    void setStrings(QList<NoticeString> strings) { _strings = std::move(strings); }

    [[nodiscard]] bool moving() const { return !_motion.isEmpty(); }
    /** The current displacement of the string with `key`, 0 at rest. */
    [[nodiscard]] double displacement(const QVariant &key) const;
    [[nodiscard]] double velocity(const QVariant &key) const;

    /** Kicks every string the move from `from` to `to` crossed; true when one was. Does not notify. */
    bool pluck(QPointF from, QPointF to);
    /** Advances the motion by `elapsed` in sub-steps of at most 2 ms; returns the number of
     *  sub-steps. Notifies once, unless nothing was moving. */
    int step(std::chrono::microseconds elapsed);
    /** Stops every string; notifies only when something moved. */
    void reset();

    /** The string's height at `x`, or none outside its horizontal span. */
    [[nodiscard]] static std::optional<double> yAt(const NoticeString &string, double x);

private:
    QList<NoticeString> _strings;
    // Keys are compared by equality only, so the moving strings sit in a short list.
    struct Motion {
        QVariant key;
        double x = 0;
        double v = 0;
    };
    [[nodiscard]] const Motion *find(const QVariant &key) const;

    QList<Motion> _motion;
};

} // namespace tirven
