/*
 * Runs a small state machine in each row widget, with one process-wide record that shares out the
 * work between the rows. Show, hide, reparent and window events lead to dependenciesChanged(),
 * which reports the window's size and calls claim(). A claim marks what this row will draw and
 * waits for a plain frame to go out; then draw() turns the picture on, paintEvent() paints it and
 * drawn() queues the clean-up, which claims again. Work claimed but not yet painted goes back
 * through release() when the row is hidden or destroyed.
 */
#include "ui/effects/play_look_rehearsal.h"

#include "base/clock.h"
#include "domain/effects/butterfly.h"
#include "domain/effects/fire_field.h"
#include "ui/effects/butterfly_brush.h"
#include "ui/effects/session_fire.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tirven {

// What the rows share for the whole process.
struct PlayLookRehearsalShared {
    // Set when a row claims the butterflies, not when they are painted; release() takes it back if
    // that row never drew them.
    bool butterfliesDone = false;
    bool butterfliesBusy = false;
    bool fireWanted = false;
    // Raised once per settled resize. A row owes the fire a frame while its own `fireGeneration`
    // differs from this.
    int sizeGeneration = 0;
    std::optional<QSize> lastSize;
    Timer resizeTimer;
    std::vector<PlayLookRehearsal *> instances;

    static PlayLookRehearsalShared &get()
    {
        static PlayLookRehearsalShared shared;
        return shared;
    }

    // There may be new work: every row looks for it.
    void bump()
    {
        // The loop runs over a copy of guarded pointers, so a change to `instances` cannot break
        // it and a row destroyed meanwhile is skipped.
        const std::vector<QPointer<PlayLookRehearsal>> rows(instances.begin(), instances.end());
        for (const QPointer<PlayLookRehearsal> &row : rows) {
            if (row)
                row->claim();
        }
    }

    void resized(QSize size, Clock &clock)
    {
        // The first size is only recorded. Rows of one window report the same resize in turn, and
        // those after the first find the size unchanged and return.
        const std::optional<QSize> previous = std::exchange(lastSize, size);
        if (!previous || *previous == size)
            return;
        // Each new size replaces the timer, so a drag through many sizes ends in one new
        // generation, 300 ms after the last.
        resizeTimer = clock.singleShot(PlayLookRehearsal::kResizeSettleMs, [this] {
            resizeTimer = Timer();
            ++sizeGeneration;
            if (fireWanted)
                bump();
        });
    }
};

struct PlayLookRehearsal::State {
    Clock *clock = nullptr;
    QPointer<QWidget> window;
    bool showing = false;
    bool showButterflies = false;
    bool showFire = false;
    // Lasts from the claim to the clean-up after the painted frame, longer than `pending`; claim()
    // returns at once meanwhile.
    bool busy = false;
    // Claimed and waiting to be drawn (step A done, the frame not yet painted).
    bool pending = false;
    // Painted since it was last shown: the frame it first appeared in has gone out. Until then a
    // claim waits for that frame, which stays the plain page (the start-up's first frame among
    // them).
    bool framed = false;
    // The claim came before the row's first plain paint, so paintEvent() has to queue draw().
    bool awaitingFrame = false;
    // The generation the fire was last claimed at. Empty differs from every number, so a new row
    // qualifies even at generation 0.
    std::optional<int> fireGeneration;
    int butterflyFrames = 0;
    int fireFrames = 0;
    QImage fire;
    PlayLookRehearsal::CardLooks cardLooks;
};

PlayLookRehearsal::PlayLookRehearsal(QWidget *parent, Clock *clock)
    : QWidget(parent)
    , _s(std::make_unique<State>())
{
    _s->clock = clock ? clock : &systemClock();
    setObjectName(u"play-look-rehearsal"_s);
    // Never seen: a faint picture drawn for one frame, named for assistive technology only.
    setAccessibleName(u"Preparação dos efeitos da sessão"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    PlayLookRehearsalShared::get().instances.push_back(this);
}

PlayLookRehearsal::~PlayLookRehearsal()
{
    PlayLookRehearsalShared &shared = PlayLookRehearsalShared::get();
    // Off the list before release(), which may ask the listed rows to claim; this one must not be
    // among them.
    std::erase(shared.instances, this);
    if (_s->window)
        _s->window->removeEventFilter(this);
    // The clock need only outlive the rehearsals, so no timer stays on it after the last row.
    if (shared.instances.empty())
        shared.resizeTimer = Timer();
    release();
}

void PlayLookRehearsal::rehearseFire()
{
    PlayLookRehearsalShared &shared = PlayLookRehearsalShared::get();
    if (shared.fireWanted)
        return;
    // Stays set, so rows made later find it in their own claim() without another call.
    shared.fireWanted = true;
    shared.bump();
}

void PlayLookRehearsal::resetProcess()
{
    // `instances` is left alone, because living rows stay registered and leave the list only in
    // their destructor.
    PlayLookRehearsalShared &shared = PlayLookRehearsalShared::get();
    shared.butterfliesDone = false;
    shared.butterfliesBusy = false;
    shared.fireWanted = false;
    shared.sizeGeneration = 0;
    shared.lastSize.reset();
    shared.resizeTimer = Timer();
}

void PlayLookRehearsal::setCardLooks(CardLooks looks)
{
    _s->cardLooks = std::move(looks);
}

bool PlayLookRehearsal::showing() const
{
    return _s->showing;
}

bool PlayLookRehearsal::showsButterflies() const
{
    return _s->showing && _s->showButterflies;
}

bool PlayLookRehearsal::showsFire() const
{
    return _s->showing && _s->showFire;
}

int PlayLookRehearsal::butterflyFrames() const
{
    return _s->butterflyFrames;
}

int PlayLookRehearsal::fireFrames() const
{
    return _s->fireFrames;
}

bool PlayLookRehearsal::tickersEnabled() const
{
    // A minimized window's widgets still count as visible in Qt, so the window state is checked as
    // well.
    if (!isVisible())
        return false;
    return !(window()->windowState() & Qt::WindowMinimized);
}

bool PlayLookRehearsal::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Hide:
        // When shown again, the row must first let one plain frame go out.
        _s->framed = false;
        dependenciesChanged();
        break;
    case QEvent::Show:
    case QEvent::ParentChange:
        dependenciesChanged();
        break;
    default:
        break;
    }
    return handled;
}

bool PlayLookRehearsal::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _s->window) {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            dependenciesChanged();
            break;
        default:
            break;
        }
    }
    // Only listens: the window still handles the event itself.
    return false;
}

void PlayLookRehearsal::dependenciesChanged()
{
    QWidget *top = window();
    // The row may have moved to another window, so the filter moves along. A row that is its own
    // window installs none on itself.
    if (top != _s->window) {
        if (_s->window)
            _s->window->removeEventFilter(this);
        _s->window = top;
        if (top != this)
            top->installEventFilter(this);
    }
    if (!tickersEnabled()) {
        // A row hidden before it drew gives its work back.
        if (_s->pending)
            release();
        return;
    }
    PlayLookRehearsalShared::get().resized(top->size(), *_s->clock);
    claim();
}

void PlayLookRehearsal::claim()
{
    PlayLookRehearsalShared &shared = PlayLookRehearsalShared::get();
    if (!tickersEnabled() || _s->busy)
        return;
    const bool butterflies = !shared.butterfliesDone && !shared.butterfliesBusy;
    // Example: with the fire wanted and prepared, a new row (empty) at generation 0 claims and
    // stores 0. Further claims skip the fire until a settled resize makes the generation 1.
    const bool fire =
        shared.fireWanted && _s->fireGeneration != shared.sizeGeneration && SessionFire::prepared();
    if (!butterflies && !fire)
        return;
    _s->busy = true;
    // Both are set before anything is painted, so the next row asked in the same bump() leaves the
    // butterflies alone.
    if (butterflies)
        shared.butterfliesDone = shared.butterfliesBusy = true;
    if (fire)
        _s->fireGeneration = shared.sizeGeneration;
    _s->showButterflies = butterflies;
    _s->showFire = fire;
    _s->pending = true;
    // After the frame under way: the rehearsal is drawn in the next one.
    if (_s->framed)
        QMetaObject::invokeMethod(
            this, [this] { draw(); }, Qt::QueuedConnection);
    else
        _s->awaitingFrame = true;
}

void PlayLookRehearsal::draw()
{
    // The queued call can arrive after release() has given the work back.
    if (!_s->pending)
        return;
    _s->showing = true;
    update();
}

void PlayLookRehearsal::drawn()
{
    PlayLookRehearsalShared &shared = PlayLookRehearsalShared::get();
    // Another paint before the queued clean-up now stops at `pending`, so the frame is neither
    // drawn nor counted twice.
    _s->pending = false;
    if (_s->showButterflies) {
        shared.butterfliesBusy = false;
        ++_s->butterflyFrames;
    }
    if (_s->showFire)
        ++_s->fireFrames;
    // The next frame is empty again; then the row looks for more work.
    QMetaObject::invokeMethod(
        this,
        [this] {
            _s->showing = false;
            _s->showButterflies = _s->showFire = false;
            // Must be cleared before claim() below, which does nothing for a busy row.
            _s->busy = false;
            _s->fire = QImage();
            update();
            claim();
        },
        Qt::QueuedConnection);
}

void PlayLookRehearsal::release()
{
    // Once painted, the work is done and there is nothing to give back.
    if (!_s->pending)
        return;
    PlayLookRehearsalShared &shared = PlayLookRehearsalShared::get();
    _s->pending = false;
    _s->awaitingFrame = false;
    _s->showing = false;
    _s->busy = false;
    // Forgetting the generation lets this row claim the fire again when it is next shown.
    if (_s->showFire)
        _s->fireGeneration.reset();
    const bool butterflies = std::exchange(_s->showButterflies, false);
    _s->showFire = false;
    if (butterflies) {
        // Another row takes the butterflies over.
        shared.butterfliesDone = shared.butterfliesBusy = false;
        // This row cannot take them back here: it is either hidden or minimized, where claim()
        // returns, or already off the list.
        shared.bump();
    }
}

void PlayLookRehearsal::paintEvent(QPaintEvent *)
{
    if (!_s->showing) {
        // An empty paint still counts as the row's plain frame. If a claim was waiting for it,
        // draw() is queued rather than called, so the picture comes in a later frame.
        _s->framed = true;
        if (std::exchange(_s->awaitingFrame, false) && _s->pending)
            QMetaObject::invokeMethod(
                this, [this] { draw(); }, Qt::QueuedConnection);
        return;
    }
    if (!_s->pending)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (_s->showButterflies) {
        const auto butterflies = [this](QPainter &into) { paintButterflies(into, size(), kFaint); };
        if (_s->cardLooks) {
            // Whatever painter state the looks leave behind must not reach the fire drawn below.
            painter.save();
            _s->cardLooks(painter, QSizeF(size()), butterflies);
            painter.restore();
        } else {
            butterflies(painter);
        }
    }
    if (_s->showFire) {
        // The fire's layer at the row's size, reaching beyond it as the fire does.
        const QSizeF area(width() + 2 * SessionFireField::kSideMargin,
                          height() + SessionFireField::kTopMargin + SessionFireField::kSideMargin);
        SessionFireField::render(SessionFireField::uniforms(area, 0, kFaint), _s->fire);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Each image pixel covers kCell units. Starting at minus the margins puts the layer's
        // inner part exactly over the row; the widget clips the rest.
        painter.drawImage(QRectF(QPointF(-SessionFireField::kSideMargin, -SessionFireField::kTopMargin),
                                 QSizeF(_s->fire.size() * SessionFireField::kCell)),
                          _s->fire);
    }
    painter.end();
    drawn();
}

void PlayLookRehearsal::paintButterflies(QPainter &painter, QSizeF size, double glow)
{
    // Heights as shares of the row, cycled by i % 5 against 16 columns. As 5 and 16 share no
    // factor, the 48 places differ: i = 1 and i = 17 share column 1 but lie at heights 0 and 1.
    static constexpr double kRows[] = {0.5, 0, 1, 0.15, 0.85};
    ButterflyBrush brush;
    painter.save();
    // Some centres lie right on the border, so the parts outside `size` are cut off.
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    int i = 0;
    for (const ButterflyKind kind :
         {ButterflyKind::classic, ButterflyKind::swallowtail, ButterflyKind::round}) {
        for (const double s : {10.0, 14.0, 19.0, 28.0}) {
            for (int k = 0; k < 4; ++k, ++i) {
                Butterfly b;
                b.position = QPointF((i % 16) * size.width() / 15, size.height() * kRows[i % 5]);
                b.size = s;
                b.seed = 0.37 * k;
                b.life = 1;
                b.kind = kind;
                b.style = FlightStyle::wander;
                b.mood = ButterflyMood::flying;
                // The four values of k step the phase by a quarter turn: 0, π/2, π and 3π/2.
                b.phase = k * std::numbers::pi / 2;
                b.axisX = std::cos(0.9 * k);
                b.axisY = 0.6 * std::sin(0.9 * k);
                b.axisZ = 0.3;
                brush.paint(painter, b, b.position, s / 2, glow);
            }
        }
    }
    painter.restore();
}

} // namespace tirven
