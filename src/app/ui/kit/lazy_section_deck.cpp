/*
 * Shows one section at a time, building each on its first visit and keeping it for later ones.
 * `visit` tells the sections which of them is active; each then runs its own entrance or exit and
 * calls back into the deck's `place` at every step to be positioned with its current offset. The
 * deck has no layout: it places its sections itself and passes the active one's size needs on to
 * its parent. A section is hidden once it is inactive and its exit has ended.
 */
#include "ui/kit/lazy_section_deck.h"

#include "ui/kit/motion.h"

#include <QGraphicsOpacityEffect>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr int kEnterMs = 500;
constexpr int kExitMs = 225; // 500 × 0.45
constexpr qreal kTravel = 40;

} // namespace

LazySectionDeck::LazySectionDeck(Builder build, int index, bool loose, bool animate, QWidget *parent)
    : QWidget(parent)
    , _build(std::move(build))
    , _index(index)
    , _loose(loose)
    , _animate(animate)
{
    // The constructor goes through the same path as a switch, so the first section is built at
    // once.
    visit(index);
}

// Makes section `index` if it is new, then updates them all. `_index` must already hold the new
// index, because `hints` reads the active section through it.
void LazySectionDeck::visit(int index)
{
    const bool firstVisit = !_sections.contains(index);
    if (firstVisit) {
        QWidget *content = _build ? _build(index) : nullptr;
        // A builder that is missing or gives null leaves a blank widget, so the section has
        // content and counts as built. The section's layout takes the content over as a child, and
        // the deck owns the section.
        auto *section = new DormantSection(this, index, content ? content : new QWidget);
        _sections.insert(index, section);
        _order.append(index);
    }
    for (const int i : std::as_const(_order)) {
        DormantSection *section = _sections.value(i);
        const bool animates = _animate && !reducedMotion();
        section->setActive(i == index, animates, _direction);
        // `setActive` returns early for a section whose state does not change, so the placing is
        // done here for those as well.
        place(section);
    }
    _hints = hints();
    updateGeometry();
}

void LazySectionDeck::setIndex(int index)
{
    if (index == _index)
        return;
    // Compared before `_index` is overwritten. Going from 1 to 3 gives 1, going back gives -1; the
    // sections multiply their travel by it.
    _direction = index > _index ? 1 : -1;
    _index = index;
    visit(index);
}

void LazySectionDeck::setLoose(bool loose)
{
    if (loose == _loose)
        return;
    _loose = loose;
    for (DormantSection *section : std::as_const(_sections))
        place(section);
    // Height for width depends on `_loose`, so the parent may have to give the deck another
    // height.
    followHints();
}

void LazySectionDeck::setAnimate(bool animate)
{
    // Read at the next switch; a motion already running goes on.
    _animate = animate;
}

// Null for a section that has not been visited yet; asking does not build it.
QWidget *LazySectionDeck::section(int index) const
{
    const DormantSection *holder = _sections.value(index);
    return holder ? holder->content() : nullptr;
}

DormantSection *LazySectionDeck::sectionHolder(int index) const
{
    return _sections.value(index);
}

QSize LazySectionDeck::sizeHint() const
{
    const DormantSection *active = _sections.value(_index);
    return active ? active->sizeHint() : QSize();
}

QSize LazySectionDeck::minimumSizeHint() const
{
    const DormantSection *active = _sections.value(_index);
    return active ? active->minimumSizeHint() : QSize();
}

bool LazySectionDeck::hasHeightForWidth() const
{
    const DormantSection *active = _sections.value(_index);
    // Outside loose mode sections simply fill the deck, so no height is tied to the width.
    return _loose && active && active->hasHeightForWidth();
}

int LazySectionDeck::heightForWidth(int width) const
{
    const DormantSection *active = _sections.value(_index);
    // False also when there is no active section, so the pointer is valid past this check.
    if (!hasHeightForWidth())
        return QWidget::heightForWidth(width);
    // Has to limit the width just as `place` does, or the height asked for would belong to a
    // different width from the one the section gets.
    return active->heightForWidth(std::min(width, looseWidth(active)));
}

int LazySectionDeck::looseWidth(const DormantSection *section)
{
    const QLayout *layout = section->layout();
    // The limit may sit on the section itself or come from its content through the layout; the
    // tighter one counts.
    return std::min(section->maximumWidth(), layout ? layout->maximumSize().width() : QWIDGETSIZE_MAX);
}

LazySectionDeck::Hints LazySectionDeck::hints() const
{
    return {.size = sizeHint(),
            .minimum = minimumSizeHint(),
            .height = hasHeightForWidth() ? heightForWidth(width()) : -1};
}

void LazySectionDeck::followHints()
{
    const Hints now = hints();
    if (now == _hints)
        return;
    // Stored before the parent is asked, so the next request with the same needs compares equal
    // and stops.
    _hints = now;
    updateGeometry();
}

bool LazySectionDeck::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // A section's layout settled on new needs (its content rearranged for a new width, a
        // panel grew): the deck has no layout of its own to hear it, so it places its sections
        // again and asks its parent for room only when what it needs changed; an unchanged
        // request ends here and posts nothing further.
        for (DormantSection *section : std::as_const(_sections))
            place(section);
        followHints();
    }
    return QWidget::event(event);
}

void LazySectionDeck::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (DormantSection *section : std::as_const(_sections))
        place(section);
}

void LazySectionDeck::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Set by the first paint; `setActive` asks the deck whether it is ready before it lets a new
    // section move in.
    _ready = true;
}

void LazySectionDeck::place(DormantSection *section) const
{
    QRect box = rect();
    if (_loose) {
        // The whole width (unless the section is held narrower), and the height the section
        // needs at that width.
        const int width = std::min(box.width(), looseWidth(section));
        // In a deck of 800 × 600, a section held to 640 that needs 450 there gets 640 × 450 at the
        // top left; one that needs 700 is cut to the deck's 600.
        const int height =
            section->hasHeightForWidth() ? section->heightForWidth(width) : section->sizeHint().height();
        const QSize natural = QSize(width, height).expandedTo(section->minimumSizeHint());
        box.setSize(natural.boundedTo(box.size()));
    }
    // Applied after the size is settled, so the motion shifts a section without resizing it.
    box.translate(0, qRound(section->offset()));
    // A hidden section keeps its old geometry pending: Qt lays it out only
    // when it is shown again.
    section->setGeometry(box);
}

DormantSection::DormantSection(LazySectionDeck *deck, int index, QWidget *content)
    : QWidget(deck)
    , _deck(deck)
    , _content(content)
{
    setObjectName(u"section-"_s + QString::number(index));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // A section starts hidden; `apply` shows it once it is active, after its position has been
    // set.
    hide();
}

qreal DormantSection::progress() const
{
    if (_move == Move::none || !_animation)
        return 1.0;
    return _animation->currentValue().toReal();
}

qreal DormantSection::opacity() const
{
    const qreal t = progress();
    switch (_move) {
    case Move::none:
        return 1.0;
    case Move::exit:
        return 1.0 - ease(TirCurves::easeIn(), t);
    case Move::enter:
        // The fade starts at t = 0.3, which is 150 ms into the 500: at 325 ms t is 0.65 and the
        // curve is read at 0.5. The exit uses its whole duration.
        return ease(TirCurves::cubic(0.22, 0.7, 0.2, 1.0), (t - 0.3) / 0.7);
    }
    return 1.0;
}

qreal DormantSection::offset() const
{
    const qreal t = progress();
    switch (_move) {
    case Move::none:
        return 0.0;
    case Move::exit:
        // With direction 1 the leaving section moves up and the new one rises from 40 px below;
        // with -1 both signs turn.
        return -_moveDirection * kTravel * ease(TirCurves::easeIn(), t);
    case Move::enter:
        return _moveDirection * kTravel
            * (1.0 - ease(TirCurves::cubic(0.22, 0.7, 0.2, 1.0), (t - 0.3) / 0.7));
    }
    return 0.0;
}

void DormantSection::setActive(bool active, bool animates, int direction)
{
    // Handles a section's first activation apart from later ones, since only this one depends on
    // the deck being ready.
    if (active && !_entered) {
        // The section shown when the deck is made appears without motion; one
        // made later by a switch moves in.
        _active = true;
        _entered = true;
        if (_deck->isReady() && animates)
            run(Move::enter, direction);
        else
            stop();
        return;
    }
    if (active == _active)
        return;
    _active = active;
    if (active) {
        if (animates)
            run(Move::enter, direction);
        else
            stop();
        return;
    }
    // Switched away in the first 30 % of its entrance it was never seen:
    // it goes at once, as it does without motion.
    const bool barelyEntered = _move == Move::enter && _animation && progress() <= 0.3;
    if (barelyEntered || !animates)
        stop();
    else
        run(Move::exit, direction);
}

// Starts a motion from its beginning, also when another is under way. `_move` and `_moveDirection`
// are set first because changes of the animation's value call `apply`, which reads them.
void DormantSection::run(Move move, int direction)
{
    _move = move;
    _moveDirection = direction;
    if (!_animation) {
        _animation = new QVariantAnimation(this);
        _animation->setStartValue(0.0);
        _animation->setEndValue(1.0);
        connect(_animation, &QVariantAnimation::valueChanged, this, [this] { apply(); });
        // The end of an exit has to come through `stop`: only with the move back at none does
        // `apply` hide the section.
        connect(_animation, &QVariantAnimation::finished, this, [this] { stop(); });
    }
    _animation->stop();
    _animation->setDuration(move == Move::enter ? kEnterMs : kExitMs);
    _animation->setCurrentTime(0);
    _animation->start();
    apply();
}

// Ends any motion at its resting state: no offset, full opacity, and visible only if active. Also
// called when the animation has finished by itself, where stopping it again does nothing.
void DormantSection::stop()
{
    if (_animation)
        _animation->stop();
    _move = Move::none;
    apply();
}

// Brings effect, mouse handling, position and visibility in line with `_active` and `_move`. The
// opacity effect exists only during a motion, so a section at rest is painted directly.
void DormantSection::apply()
{
    const bool shown = _active || _move == Move::exit;
    if (_move == Move::none) {
        if (_fade) {
            setGraphicsEffect(nullptr); // deletes the effect
            _fade = nullptr;
        }
    } else {
        if (!_fade) {
            _fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(_fade);
        }
        _fade->setOpacity(opacity());
    }
    // A leaving section still shows but takes no input.
    setAttribute(Qt::WA_TransparentForMouseEvents, !_active);
    // Placed before it is shown, so that it does not appear for a moment at its old position.
    _deck->place(this);
    // `isHidden` reads the section's own flag, whereas `isVisible` would be false as long as the
    // deck itself is not shown. The call is made only when that flag has to change.
    if (shown == isHidden())
        setVisible(shown);
}

} // namespace tirven
