// Lets the Up and Down keys and the mouse wheel step a numeric field, the same as the plus
// and minus buttons beside it. It knows neither the value nor its limits: it calls the step
// actions its owner gives, and a missing action turns that direction off.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;

namespace tirven {

class DurationStepInput final : public QWidget {
public:
    using Step = std::function<void()>;

    /** Wraps `field` (taking ownership) and listens to its text and selection. */
    DurationStepInput(QLineEdit *field, Step onIncrement, Step onDecrement, QWidget *parent = nullptr);

    /** The owner passes the same actions as its plus and minus buttons, or none while one is disabled. */
    void setSteps(Step onIncrement, Step onDecrement);
    /** Listens to another field instead (the wheel starts over). */
    void setField(QLineEdit *field);

    [[nodiscard]] QLineEdit *field() const { return _field; }
    /** The wheel distance gathered so far in one direction, in logical pixels. */
    [[nodiscard]] double wheelAccumulator() const { return _accumulator; }

    /** Logical pixels of one wheel notch (120 eighths of a degree) when the event carries no pixels. */
    static constexpr double kNotchPx = 60;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void resetWheel();
    void step(bool up);
    bool wheel(QEvent *event);

    QPointer<QLineEdit> _field;
    Step _onIncrement;
    Step _onDecrement;
    double _accumulator = 0;
    std::optional<quint64> _lastWheelMs;
};

} // namespace tirven
