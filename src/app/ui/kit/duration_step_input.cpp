/*
 * Turns arrow keys and wheel movement over a wrapped field into calls of two owner-supplied
 * actions. One event filter, set on both the field and this wrapper, receives the events; keys
 * step at once, while wheel() gathers distance until it is enough for a step. The gathered
 * distance and the time of the last wheel event belong together, and resetWheel() clears both
 * whenever the gesture is broken off.
 */
#include "ui/kit/duration_step_input.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tirven {

namespace {

constexpr double kDurationWheelStepPx = 40;
constexpr quint64 kDurationWheelGapMs = 250;

} // namespace

DurationStepInput::DurationStepInput(QLineEdit *field, Step onIncrement, Step onDecrement, QWidget *parent)
    : QWidget(parent)
    , _onIncrement(std::move(onIncrement))
    , _onDecrement(std::move(onDecrement))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Also catches keys and wheel events that reach the wrapper itself rather than the field.
    installEventFilter(this);
    setField(field);
}

void DurationStepInput::setSteps(Step onIncrement, Step onDecrement)
{
    _onIncrement = std::move(onIncrement);
    _onDecrement = std::move(onDecrement);
}

void DurationStepInput::setField(QLineEdit *field)
{
    if (field == _field)
        return;
    if (_field) {
        _field->removeEventFilter(this);
        // The lambdas below use this object as their context, so this drops them all and the old
        // field can no longer reset the wheel.
        disconnect(_field, nullptr, this, nullptr);
    }
    _field = field;
    resetWheel();
    if (!_field)
        return;
    if (_field->parentWidget() != this)
        layout()->addWidget(_field);
    _field->installEventFilter(this);
    // Typing, selecting or moving the cursor ends a half-made wheel step.
    connect(_field, &QLineEdit::textChanged, this, [this] { resetWheel(); });
    connect(_field, &QLineEdit::selectionChanged, this, [this] { resetWheel(); });
    connect(_field, &QLineEdit::cursorPositionChanged, this, [this] { resetWheel(); });
}

void DurationStepInput::resetWheel()
{
    _accumulator = 0;
    _lastWheelMs.reset();
}

void DurationStepInput::step(bool up)
{
    resetWheel();
    // A copy: the owner may pass new actions from inside this one.
    const Step action = up ? _onIncrement : _onDecrement;
    if (action)
        action();
}

bool DurationStepInput::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto &key = static_cast<const QKeyEvent &>(*event);
        const auto modifiers =
            key.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        // Keypad arrows still count, as the keypad modifier is not in the mask.
        if (modifiers || (key.key() != Qt::Key_Up && key.key() != Qt::Key_Down))
            return false;
        step(key.key() == Qt::Key_Up);
        // Consumed even when that direction has no action.
        return true;
    }
    if (event->type() == QEvent::Wheel)
        return wheel(event);
    return false;
}

bool DurationStepInput::wheel(QEvent *event)
{
    auto &wheelEvent = static_cast<QWheelEvent &>(*event);
    if (wheelEvent.modifiers()
        & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        // Left to the enclosing scroll area.
        resetWheel();
        wheelEvent.ignore();
        return false;
    }
    // Positive dy turns the wheel towards the user (scrolls down), as pixels on screen do.
    const double dy = !wheelEvent.pixelDelta().isNull() ? -double(wheelEvent.pixelDelta().y())
                                                        : -wheelEvent.angleDelta().y() / 120.0 * kNotchPx;
    if (dy == 0 || !std::isfinite(dy))
        return false;
    wheelEvent.accept();
    // A timestamp that runs backwards is tested before the subtraction, which is unsigned and
    // would wrap to a huge gap.
    const quint64 time = wheelEvent.timestamp();
    if (!_lastWheelMs || time < *_lastWheelMs || time - *_lastWheelMs > kDurationWheelGapMs)
        _accumulator = 0;
    else if ((_accumulator < 0) != (dy < 0) && _accumulator != 0)
        _accumulator = 0;
    _lastWheelMs = time;
    // One notch adds 60 px and passes the 40 px limit at once; events of 15 px reach it on the
    // third, at 45. step() drops the surplus, so one event makes at most one step.
    _accumulator += dy;
    if (std::abs(_accumulator) >= kDurationWheelStepPx)
        step(_accumulator < 0);
    return true;
}

void DurationStepInput::leaveEvent(QEvent *event)
{
    resetWheel();
    QWidget::leaveEvent(event);
}

} // namespace tirven
