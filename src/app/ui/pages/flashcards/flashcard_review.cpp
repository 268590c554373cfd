/*
 * Runs a study session over one scope of cards: first a summary, then a field with question,
 * answer and ratings, and a closing panel once the queue has nothing to serve. The operations
 * change a small shared state (current card, side shown, undo list, answer count) and then call
 * render, which brings the widgets in line with it. Cards come from the controller, whose listener
 * leads to changed when the library is altered. While no card is on show, one timer set by
 * watchWhenDone asks the queue again as the next step draws near.
 */
#include "ui/pages/flashcards/flashcard_review.h"

#include "application/flashcards/flashcard_controller.h"
#include "domain/flashcards/card_status.h"
#include "domain/flashcards/card_time.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/panel.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_button.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/tir_line_icon.h"
#include "ui/kit/tir_menu.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/flashcards/card_heading_layout.h"
#include "ui/pages/flashcards/card_manage.h"
#include "ui/pages/flashcards/flashcard_card_face.h"
#include "ui/pages/flashcards/flashcard_page_icons.h"
#include "ui/pages/flashcards/flashcard_tree.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The queue serves a learning card up to 20 minutes before it falls due.
constexpr qint64 kLearnAheadMs = 20 * 60'000;

// Converts to local time first, then pads both parts to two digits, so five past nine reads
// "09:05".
QString clockTime(const DateTime &time)
{
    const DateTime local = time.toLocal();
    return u"%1:%2"_s.arg(local.hour(), 2, 10, QChar(u'0')).arg(local.minute(), 2, 10, QChar(u'0'));
}

// Plain text is forced because titles come from the caller: a name containing markup would
// otherwise be rendered as rich text.
QLabel *reviewLabel(const QString &text, qreal size, int weight, QRgb color)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(TirFonts::text(size, weight));
    setTextColor(label, QColor::fromRgba(color));
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

TirButton *textAction(const QString &label, const QString &key, FlashcardPageGlyph glyph)
{
    auto *button = new TirButton(label, TirButtonKind::text);
    button->setObjectName(key);
    button->setAccessibleName(label);
    button->setLeadingIcon(new FlashcardPageIcon(glyph));
    return button;
}

// A card with a memory state is due when that says; without one, its earliest allowed time stands
// in, and that may be absent too. changed compares this value before and after an update to see
// whether a card was rescheduled.
std::optional<DateTime> dueOf(const Flashcard &card)
{
    if (card.memory)
        return card.memory->due;
    return card.notBefore();
}

// A large count over its small label.
QWidget *summaryCount(const QString &key, const QString &label, qint64 count, QRgb color)
{
    auto *box = new QWidget;
    box->setObjectName(key);
    box->setAccessibleName(QString::number(count) + u' ' + label);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *number = reviewLabel(QString::number(count), 28, 800, color);
    number->setObjectName(key + u"-count"_s);
    column->addWidget(number);
    column->addWidget(reviewLabel(label, 12, 400, TirColors::muted));
    return box;
}

// The heading's title on one line, ending in "…" when the heading has no room for all of it.
class ElidedTitle final : public QLabel {
public:
    // Plain text keeps the label's own text identical to what paintEvent measures and draws.
    explicit ElidedTitle(const QString &text)
        : QLabel(text)
    {
        setTextFormat(Qt::PlainText);
    }

protected:
    // Shortens at paint time from the width of the moment, so the ellipsis follows each resize
    // while text() keeps the full title.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(contentsRect(), int(alignment()),
                   fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// The closing panel's check in a circle.
class DoneMark final : public QWidget {
public:
    DoneMark() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(brandAccent(this), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawEllipse(QRectF(3, 3, 34, 34));
        QPainterPath check;
        check.moveTo(12, 20.5);
        check.lineTo(17.5, 26);
        check.lineTo(28, 15);
        p.drawPath(check);
    }
};

// The look switch's contrast icon: a circle, half filled.
class ContrastIcon final : public TirPaintedIcon {
public:
    using TirPaintedIcon::TirPaintedIcon;
    // Works in fractions of the side rather than grid units: at a side of 20 the circle spans 3 to
    // 17 with a pen of 1.6.
    void paintIcon(QPainter &p, qreal side, const QColor &color) const override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(side * 0.15, side * 0.15, side * 0.7, side * 0.7);
        p.setPen(QPen(color, side * 0.08));
        p.drawEllipse(circle);
        QPainterPath half;
        half.moveTo(circle.center().x(), circle.top());
        // Qt angles run counter-clockwise from three o'clock, so starting at 90 and sweeping 180
        // goes from the top through the left to the bottom. Closing the path along the diameter
        // fills the left half.
        half.arcTo(circle, 90, 180);
        half.closeSubpath();
        p.fillPath(half, color);
    }
};

} // namespace

const QString kAnswerWhileRestoring = u"Os cards estão sendo restaurados. Responda de novo em instantes."_s;

QString FlashcardReviewTexts::wait(const std::optional<DateTime> &nextStep)
{
    return nextStep ? u"Nenhum card agora. O próximo volta às "_s + clockTime(*nextStep) + u'.'
                    : u"Nenhum card para estudar agora."_s;
}

// Nothing answered gets the same sentence as an empty queue, since the closing panel can also
// appear when the last card vanished before any answer. One card needs its own singular form.
QString FlashcardReviewTexts::studied(qint64 answered)
{
    if (answered <= 0)
        return u"Nenhum card para estudar agora."_s;
    if (answered == 1)
        return u"1 card estudado."_s;
    return QString::number(answered) + u" cards estudados."_s;
}

QString FlashcardReviewTexts::comesBack(const std::optional<DateTime> &nextStep)
{
    return nextStep ? u"O próximo card volta às "_s + clockTime(*nextStep) + u'.'
                    : u"Nada mais para hoje aqui."_s;
}

// The initialisers read _args and not args, which has been moved from by then. A null controller
// is allowed: the review then has no card and no listener, and the other methods check for it
// before use.
FlashcardReview::FlashcardReview(FlashcardReviewArgs args, QWidget *parent)
    : QWidget(parent)
    , _args(std::move(args))
    , _cards(_args.controller)
    , _clock(_args.clock ? *_args.clock : systemClock())
    , _images(new CardImageCache(_args.readImage, this))
    , _glass(_args.glass)
    , _layout(new QVBoxLayout(this))
{
    setObjectName(u"card-review"_s);
    setAccessibleName(u"Revisão de "_s + _args.title);
    setFocusPolicy(Qt::StrongFocus);
    _layout->setContentsMargins(0, 0, 0, 0);
    if (_cards) {
        _current = _cards->next(_args.scope);
        // The starting point for changed, which compares later libraries with this one to tell
        // whether a restore has swapped it.
        _seen = _cards->library();
        _listener = _cards->addListener([this] { changed(); });
    }
    render();
    // Also needed before the start: with an empty queue the timer is what later brings a card to
    // the summary and enables its start button.
    watchWhenDone();
}

// The listener captures this without a guard, so it has to be removed before the object goes; the
// pending timer is dropped with it.
FlashcardReview::~FlashcardReview()
{
    _wait.cancel();
    if (_cards)
        _cards->removeListener(_listener);
}

// --- operations

void FlashcardReview::start()
{
    // With no card there is nothing to start, and a second call must not rebuild the view.
    if (!_current || _started)
        return;
    _started = true;
    render();
    takeFocus();
}

// Goes one way, from question to answer. A repeated call does nothing, and the question side
// returns when an answer, an undo or a change of card resets _showsBack.
void FlashcardReview::flip()
{
    if (!_started || !_current || _showsBack)
        return;
    _showsBack = true;
    render();
}

// Rates the shown card, and only from its answer side, so a rating cannot arrive before the answer
// has been seen. On success the earlier state of the card goes onto the undo list, and the next
// card from the queue appears with its question.
void FlashcardReview::answer(CardRating rating)
{
    if (!_current || !_showsBack || !_cards)
        return;
    // Held in a reference of its own, because _current may be replaced through the listener while
    // the controller is still working on the answer.
    const FlashcardRef shown = _current;
    const FlashcardRef before = _cards->answer(shown, rating);
    if (!before) {
        // Refused: the card stays on its answer side. A failed load says why in the page's
        // banner; a restore under way would otherwise leave the key without an answer.
        if (_cards->isRestoring())
            if (TirNoticeHost *host = TirNoticeHost::of(this))
                host->showNotice(kAnswerWhileRestoring);
        return;
    }
    // The list is ordered oldest first: undoLast takes from the end, and beyond kMaxUndo entries
    // the front one is dropped, so the latest answers stay undoable.
    _undo.append(before);
    if (_undo.size() > kMaxUndo)
        _undo.removeFirst();
    ++_answered;
    _current = _cards->next(_args.scope);
    _showsBack = false;
    render();
    watchWhenDone();
}

// Walks back from the newest answer until one can be undone, dropping entries of deleted cards on
// the way. Success puts that card back on show with its question side up and ends the loop; a
// refusal ends it too but keeps the entry.
void FlashcardReview::undoLast()
{
    if (!_cards)
        return;
    // An entry whose card was deleted since has nothing to go back to; one the library refuses
    // now (a restore running) stays for a later undo.
    while (!_undo.isEmpty()) {
        const FlashcardRef before = _undo.last();
        if (!_cards->cardById(before->id)) {
            _undo.removeLast();
            continue;
        }
        if (!_cards->undoAnswer(before))
            break;
        // Removed only after the controller accepted the undo; taking it off earlier would lose
        // the entry on a refusal.
        _undo.removeLast();
        _answered = std::max<qint64>(0, _answered - 1);
        _current = _cards->cardById(before->id);
        _showsBack = false;
        _started = true;
        render();
        watchWhenDone();
        return;
    }
    // Reached when nothing was undone. Entries may still have been dropped, so the heading is
    // rebuilt and its undo button goes away if the list is now empty.
    render();
}

// Brings the review in line with a library altered elsewhere, such as by an edit, a deletion or a
// restore. It prunes the undo list, then keeps the current card if it still belongs on show or
// asks the queue for another, and finally renders and sets the timer anew.
void FlashcardReview::changed()
{
    if (!_cards)
        return;
    const FlashcardLibraryRef library = _cards->library();
    // A library put in place by a restore is not the one answered in: its schedules are not
    // undone into.
    if (_cards->isRestoring() && library != _seen.lock())
        _undo.clear();
    _seen = library;
    // Forget answers of cards that are gone, so that "Desfazer" only shows while it can act.
    _undo.removeIf([&](const FlashcardRef &before) { return !_cards->cardById(before->id); });
    // With nothing on show, a change may have made a card available, for instance one just added;
    // it then replaces the summary's waiting line or the closing panel.
    if (!_current) {
        if (FlashcardRef next = _cards->next(_args.scope)) {
            _current = std::move(next);
            _showsBack = false;
        }
    } else {
        const FlashcardRef fresh = _cards->cardById(_current->id);
        bool movedOut = false;
        if (fresh) {
            const std::optional<DateTime> due = dueOf(*fresh);
            // All three conditions count. A due time that did not change means the card was merely
            // edited and stays, and one moved to later today stays as well. A card shown as due
            // today at 10:00 and now due tomorrow at 08:00 has left today's study, so the queue is
            // asked again.
            movedOut = due && due != dueOf(*_current) && *due >= endOfLocalDay(_cards->now());
        }
        if (!fresh || movedOut) {
            _current = _cards->next(_args.scope);
            _showsBack = false;
        } else {
            // Takes the new version of the same card but leaves _showsBack alone, so an edit made
            // while the answer is open does not turn the card over.
            _current = fresh;
        }
    }
    render();
    watchWhenDone();
}

// Keeps at most one timer pending, since the old one is cancelled before anything else. It arms a
// new one only while no card is on show and the controller names a next step; otherwise the review
// waits for an operation or a library change.
void FlashcardReview::watchWhenDone()
{
    _wait.cancel();
    if (_current || !_cards)
        return;
    const std::optional<DateTime> step = _cards->nextStep(_args.scope);
    if (!step)
        return;
    // The queue serves the card once it is less than 20 minutes away: one millisecond past that.
    qint64 delay = (*step - _cards->now()).inMs() - kLearnAheadMs + 1;
    // A step the queue does not serve although it is near is looked at again a second later,
    // never in a loop of zero delays.
    if (delay <= 0)
        delay = 1000;
    const QPointer<FlashcardReview> self(this);
    _wait = _clock.singleShot(delay, [self] {
        // Things may have moved on before the timer fires: the review can be gone, or a card may
        // already be on show and must not be replaced.
        if (!self || self->_current || !self->_cards)
            return;
        self->_current = self->_cards->next(self->_args.scope);
        self->_showsBack = false;
        self->render();
        // Sets the next wait if the queue still served nothing; with a card now on show this call
        // returns without arming a timer.
        self->watchWhenDone();
    });
}

// A new card is proposed for the discipline and topic of the card on show, which may be narrower
// than the scope under review. Without a current card the review's own scope is used.
void FlashcardReview::add()
{
    if (!_args.onAdd)
        return;
    _args.onAdd(_current ? CardScope{_current->disciplineId, _current->topicId} : _args.scope);
}

// Opens the menu for the card on show at that moment. The card is captured by reference count, so
// a choice acts on it even if the review has moved to another card while the menu was open.
void FlashcardReview::openManage(QWidget *button)
{
    if (!_current || !_cards)
        return;
    const FlashcardRef card = _current;
    auto *menu = new TirMenu(this);
    menu->setObjectName(u"card-review-manage-menu"_s);
    menu->setAccessibleName(u"Gerenciar card"_s);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<FlashcardReview> self(this);
    addCardManageItems(menu, *card, [self, card](const QString &value) {
        // The menu entry runs later, so the guarded pointer covers a review destroyed in the
        // meantime.
        if (self)
            (void)runCardManage(self, self->_cards, card, value);
    });
    // Just under the button, its left edge at the button's unless the window ends first.
    menu->popupUnder(button);
}

// Changes between the glass and the dark look by throwing away the whole field and letting render
// build it again. The card face is detached first, because as a child it would be deleted together
// with the old field.
void FlashcardReview::switchField()
{
    _glass = !_glass;
    // The card face keeps its state (the hint, the scroll position) across the new look.
    if (_face)
        _face->setParent(nullptr);
    const QPointer<CardFace> kept(_face);
    if (_shown) {
        // Deletion is deferred because this normally runs inside the click of a button that
        // belongs to the very field being removed.
        _shown->hide();
        _shown->deleteLater();
        _shown = nullptr;
    }
    // An empty _fieldBody is the signal on which render builds a new field. showFace then finds
    // the kept face without that parent and places it there.
    _fieldBody = nullptr;
    _face = kept;
    render();
    if (_args.onGlass)
        _args.onGlass(_glass);
    if (auto *again = findChild<QWidget *>(u"card-review-field-switch"_s))
        again->setFocus();
}

// --- keys and focus

void FlashcardReview::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool undoKey = event->key() == Qt::Key_Z && (mods & (Qt::ControlModifier | Qt::MetaModifier));
    // A held key acts once. Without this, holding Space would flip the card and go on rating card
    // after card as good.
    if (event->isAutoRepeat()) {
        // Holding Ctrl+Z undoes one answer, not a run of them.
        if (undoKey)
            event->accept();
        else
            event->ignore();
        return;
    }
    if (undoKey) {
        undoLast();
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        event->accept();
        if (_args.onClose)
            _args.onClose();
        return;
    }
    // One key carries the whole session: the first press starts, the next shows the answer, and a
    // third rates it good and brings the next question. With no card the event is passed on to the
    // parent.
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!_started && _current) {
            start();
        } else if (_started && _current) {
            if (_showsBack)
                answer(CardRating::good);
            else
                flip();
        } else {
            event->ignore();
            return;
        }
        event->accept();
        return;
    }
    if (key >= Qt::Key_1 && key <= Qt::Key_4 && _started && _current && _showsBack) {
        // The four digit keys have consecutive codes, so the difference is the index: key 3 gives
        // 2, the third rating. The condition above keeps it between 0 and 3 and requires the
        // answer side.
        answer(kCardRatings[key - Qt::Key_1]);
        event->accept();
        return;
    }
    event->ignore();
}

void FlashcardReview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Shown at first and again when the manager or the editor over it closes.
    const QPointer<FlashcardReview> self(this);
    // Waits for the event loop so that focus is taken after the show has finished, and checks
    // visibility again because the review may have been hidden by then.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible())
            self->takeFocus();
    });
}

// Leaves the focus alone when a visible part inside the review has it, and otherwise takes it,
// even from a widget elsewhere. render therefore calls this only after checking that the focus was
// not in use outside.
void FlashcardReview::takeFocus()
{
    // Covered by the manager or the editor: the focus comes back when it is shown again.
    if (!isVisible())
        return;
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused) || !focused->isVisible())
        setFocus(Qt::OtherFocusReason);
}

// --- building

void FlashcardReview::render()
{
    // The keys stay with the review across a rebuild that took its focused part away; focus
    // that lies elsewhere (another page's field, the editor over the review) is left there.
    QWidget *focused = QApplication::focusWidget();
    // Decided before anything is rebuilt, because hiding the old parts moves the focus and the
    // answer would then be wrong.
    const bool keepFocus = !focused || focused == this || isAncestorOf(focused);
    const QPointer<QWidget> focusedBefore(focused);
    // Before the start the summary is built anew on each render, since its counts, waiting line
    // and start button all depend on the current state.
    if (!_started) {
        if (_shown) {
            _shown->hide();
            _shown->deleteLater();
        }
        _shown = buildSummary();
        _layout->addWidget(_shown);
        return;
    }
    // The field is built once and then kept from card to card; later renders replace just the
    // trailing part of the heading and the face. On the first pass this also removes the summary.
    if (!_fieldBody) {
        if (_shown) {
            _shown->hide();
            _shown->deleteLater();
        }
        _shown = buildField();
        _layout->addWidget(_shown);
    }
    // The heading follows the card (its flag, the undo, the counts).
    if (_headingState) {
        // Hidden at once and deleted later: the click that led here may come from the undo button
        // inside this row.
        _headingState->hide();
        _headingState->deleteLater();
    }
    _headingState = nullptr;
    if (auto *host = _shown->findChild<QWidget *>(u"card-review-heading-trailing"_s)) {
        auto *state = new QWidget;
        auto *row = new QHBoxLayout(state);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        if (_current && _current->flag()) {
            QLabel *flag = reviewLabel(flagLabel(*_current->flag()), 12, 700, 0xFFFFB86B);
            flag->setObjectName(u"card-review-flag"_s);
            flag->setWordWrap(false);
            row->addWidget(flag);
            row->addSpacing(12);
        }
        if (!_undo.isEmpty()) {
            auto *undo = new TirButton(u"Desfazer"_s, TirButtonKind::text);
            undo->setObjectName(u"card-review-undo"_s);
            undo->setAccessibleName(u"Desfazer"_s);
            connect(undo, &QAbstractButton::clicked, this, [this] { undoLast(); });
            row->addWidget(undo);
            row->addSpacing(8);
        }
        auto *pills = new CardCountPills(_cards ? _cards->overview().of(_args.scope) : CardCounts{});
        pills->setObjectName(u"card-review-counts"_s);
        row->addWidget(pills);
        row->addSpacing(4);
        auto *look = new TirIconButton(new ContrastIcon);
        look->setObjectName(u"card-review-field-switch"_s);
        const QString spoken =
            _glass ? u"Fundo de vidro. Trocar para escuro"_s : u"Fundo escuro. Trocar para vidro"_s;
        look->setAccessibleName(spoken);
        look->setToolTip(spoken);
        connect(look, &QAbstractButton::clicked, this, [this] { switchField(); });
        row->addWidget(look);
        host->layout()->addWidget(state);
        _headingState = state;
        // These buttons belong to the lasting field, so they are switched here on each render
        // instead of being built again.
        if (auto *edit = _shown->findChild<QAbstractButton *>(u"card-review-edit"_s))
            edit->setEnabled(_current && _args.onEdit);
        if (auto *manage = _shown->findChild<QAbstractButton *>(u"card-review-manage"_s))
            manage->setEnabled(bool(_current));
    }
    showFace();
    if (!keepFocus)
        return;
    // A focused part that this rebuild took away hands the keys to the review itself, not to
    // whatever control comes next (such as "Desfazer", which Space would then press).
    if (focusedBefore && focusedBefore != this && !focusedBefore->isVisible() && isVisible())
        setFocus(Qt::OtherFocusReason);
    else
        takeFocus();
}

// Fills the field's body with either the card face or the closing panel, removing the other. It
// needs the body made by buildField, so render calls it after that step.
void FlashcardReview::showFace()
{
    if (_current) {
        if (_done) {
            _done->hide();
            _done->deleteLater();
            _done = nullptr;
        }
        CardFaceArgs face{
            .card = _current,
            .images = _images,
            .path = _cards ? _cards->topicPath(_current->topicId) : QString(),
            .flipped = _showsBack,
            .intervals = _showsBack && _cards ? std::optional(_cards->intervals(*_current)) : std::nullopt,
            .onFlip = [this] { flip(); },
            .onAnswer = [this](CardRating rating) { answer(rating); },
            .textScale = _args.textScale,
        };
        // The same card keeps its widget, so flipping or editing does not lose the face's own
        // state. Another card gets a new face and starts fresh.
        if (_face && _face->card()->id == _current->id) {
            _face->showCard(std::move(face));
        } else {
            if (_face) {
                _face->hide();
                _face->deleteLater();
            }
            _face = new CardFace(std::move(face));
        }
        // True for a face just created and for one detached by switchField; a face already in
        // place must not be added to the layout twice.
        if (_face->parentWidget() != _fieldBody) {
            _fieldBodyLayout->addWidget(_face, 1);
            _face->show();
        }
        return;
    }
    if (_face) {
        _face->hide();
        _face->deleteLater();
        _face = nullptr;
    }
    if (_done) {
        _done->hide();
        _done->deleteLater();
    }
    // Built again on each render without a card, so the number answered and the time of the next
    // step are current.
    _done = buildDone();
    _fieldBodyLayout->addWidget(_done, 1);
}

// Builds the page seen before the start. It reads the state once and updates nothing later, which
// is why render replaces it as a whole. The content sits in a scroll area so that a low window can
// still reach the buttons.
QWidget *FlashcardReview::buildSummary()
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    makeThinScrollBar(scroll->verticalScrollBar());
    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 24, 16, 16);
    centre->setAlignment(Qt::AlignTop);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    QLabel *title = reviewLabel(_args.title, 16, 700, TirColors::lightInk);
    title->setObjectName(u"card-summary-title"_s);
    title->setAccessibleName(_args.title);
    // Room for two lines and a little slack: a line spacing of 20 allows 42 pixels, and a longer
    // title is cut there.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(title);

    const CardCounts counts = _cards ? _cards->overview().of(_args.scope) : CardCounts{};
    auto *countsRow = new QHBoxLayout;
    countsRow->setSpacing(8);
    countsRow->addWidget(
        summaryCount(u"card-summary-new"_s, u"Novos"_s, counts.fresh, CardCountColors::fresh), 1);
    countsRow->addWidget(
        summaryCount(u"card-summary-learning"_s, u"Aprendendo"_s, counts.learning, CardCountColors::learning),
        1);
    countsRow->addWidget(
        summaryCount(u"card-summary-review"_s, u"Revisar"_s, counts.review, CardCountColors::review), 1);
    column->addLayout(countsRow);

    if (!_current) {
        QLabel *wait =
            reviewLabel(FlashcardReviewTexts::wait(_cards ? _cards->nextStep(_args.scope) : std::nullopt), 13,
                        400, TirColors::muted);
        wait->setObjectName(u"card-summary-wait"_s);
        column->addWidget(wait);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto *close = new TirButton(u"Voltar"_s, TirButtonKind::outlined);
    close->setObjectName(u"card-review-close"_s);
    close->setAccessibleName(u"Voltar"_s);
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (_args.onClose)
            _args.onClose();
    });
    auto *start = new TirButton(u"Começar a estudar"_s, TirButtonKind::filled);
    start->setObjectName(u"card-review-start"_s);
    start->setAccessibleName(u"Começar a estudar"_s);
    start->setEnabled(bool(_current));
    connect(start, &QAbstractButton::clicked, this, [this] { this->start(); });
    buttons->addWidget(close);
    buttons->addWidget(start);
    buttons->addStretch(1);
    column->addLayout(buttons);

    auto *more = new QHBoxLayout;
    more->setSpacing(4);
    more->addStretch(1);
    TirButton *add = textAction(u"Novo card"_s, u"card-summary-add"_s, FlashcardPageGlyph::add);
    add->setEnabled(bool(_args.onAdd));
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (_args.onAdd)
            _args.onAdd(_args.scope);
    });
    TirButton *panel = textAction(u"Painel"_s, u"card-summary-panel"_s, FlashcardPageGlyph::list);
    panel->setEnabled(bool(_args.onManage));
    connect(panel, &QAbstractButton::clicked, this, [this] {
        if (_args.onManage)
            _args.onManage();
    });
    more->addWidget(add);
    more->addWidget(panel);
    more->addStretch(1);
    column->addLayout(more);

    // The two branches create different widget types, so one is cast to their common base for the
    // conditional to compile.
    QWidget *card = _glass
        ? static_cast<QWidget *>(new StudySideCard(content, StudySideCardArgs{.glass = true}))
        : new Panel(content, 24);
    card->setObjectName(u"card-review-summary"_s);
    card->setMaximumWidth(560);
    // Centred in the row: the space the card cannot take goes to both sides alike.
    centre->addStretch(1);
    // The stretch of 1000 against 1 gives the card nearly all the width until it reaches 560. In a
    // row of 968 the remaining 408 are then split into 204 on each side.
    centre->addWidget(card, 1000);
    centre->addStretch(1);
    scroll->setWidget(page);
    // The scroll area turns its content's background on: the summary stands over the page.
    page->setAutoFillBackground(false);
    return scroll;
}

// Builds the lasting frame of the session: heading, divider and an empty body. The trailing row is
// left empty for render and the body for showFace, so neither has to rebuild the frame when the
// card changes.
QWidget *FlashcardReview::buildField()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The back button and the title at the left, the actions centred, and the trailing row
    // (undo, counts, look switch) that each render fills at the right.
    auto *heading = new QWidget;
    heading->setObjectName(u"card-review-heading"_s);

    auto *titled = new QWidget;
    auto *top = new QHBoxLayout(titled);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(8);
    auto *back = new TirIconButton(new TirLineIcon(TirLineGlyph::chevronLeft));
    back->setObjectName(u"card-review-close"_s);
    back->setAccessibleName(u"Voltar"_s);
    back->setToolTip(u"Voltar"_s);
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (_args.onClose)
            _args.onClose();
    });
    top->addWidget(back);
    auto *title = new ElidedTitle(_args.title);
    title->setFont(TirFonts::text(16, 700));
    setTextColor(title, QColor::fromRgba(TirColors::lightInk));
    title->setObjectName(u"card-review-title"_s);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignoring the width hint stops a long title from forcing the heading wide; the label takes
    // what is left and ElidedTitle shortens the text to fit.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(title, 1);

    auto *actions = new QWidget;
    actions->setObjectName(u"card-review-actions"_s);
    auto *actionsFlow = new FlowLayout(actions, 4, 4);
    actionsFlow->setContentsMargins(0, 0, 0, 0);
    TirButton *panel = textAction(u"Painel"_s, u"card-review-panel"_s, FlashcardPageGlyph::list);
    panel->setEnabled(bool(_args.onManage));
    connect(panel, &QAbstractButton::clicked, this, [this] {
        if (_args.onManage)
            _args.onManage();
    });
    TirButton *add = textAction(u"Adicionar"_s, u"card-review-add"_s, FlashcardPageGlyph::add);
    add->setEnabled(bool(_args.onAdd));
    connect(add, &QAbstractButton::clicked, this, [this] { this->add(); });
    auto *edit = new TirButton(u"Editar"_s, TirButtonKind::text);
    edit->setObjectName(u"card-review-edit"_s);
    edit->setAccessibleName(u"Editar"_s);
    edit->setLeadingIcon(new TirLineIcon(TirLineGlyph::edit));
    connect(edit, &QAbstractButton::clicked, this, [this] {
        // The card is looked up at the click, not when the button is built, because this button
        // outlives many cards.
        if (_current && _args.onEdit)
            _args.onEdit(_current);
    });
    TirButton *manage = textAction(u"Gerenciar"_s, u"card-review-manage"_s, FlashcardPageGlyph::tune);
    connect(manage, &QAbstractButton::clicked, this, [this, manage] { openManage(manage); });
    actionsFlow->addWidget(panel);
    actionsFlow->addWidget(add);
    actionsFlow->addWidget(edit);
    actionsFlow->addWidget(manage);

    auto *trailing = new QWidget;
    trailing->setObjectName(u"card-review-heading-trailing"_s);
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    new CardHeadingLayout(heading, titled, actions, trailing);
    column->addWidget(heading);

    column->addSpacing(16);
    auto *divider = new QWidget;
    divider->setFixedHeight(1);
    setFillColor(divider, TirColors::hairline(0.1));
    column->addWidget(divider);

    _fieldBody = new QWidget;
    _fieldBodyLayout = new QVBoxLayout(_fieldBody);
    _fieldBodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_fieldBody, 1);

    QWidget *card = _glass
        ? static_cast<QWidget *>(new StudySideCard(content, StudySideCardArgs{.glass = true}))
        : new Panel(content, 24);
    card->setObjectName(u"card-review-field"_s);
    // Both belonged to the previous field, which is being deleted; left set, render and showFace
    // would go on handling widgets of the old look.
    _done = nullptr;
    _headingState = nullptr;
    return card;
}

// Builds the closing panel from the answer count and the next step as they stand now. It is not
// final: when the timer or a library change brings a card, showFace removes it and the session
// goes on.
QWidget *FlashcardReview::buildDone()
{
    auto *box = new QWidget;
    box->setObjectName(u"card-review-done"_s);
    auto *outer = new QHBoxLayout(box);
    outer->setContentsMargins(0, 24, 0, 24);
    auto *inner = new QWidget;
    inner->setMaximumWidth(560);
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(new DoneMark, 0, Qt::AlignHCenter);
    QLabel *studied = reviewLabel(FlashcardReviewTexts::studied(_answered), 20, 600, TirColors::lightInk);
    studied->setObjectName(u"card-review-studied"_s);
    column->addWidget(studied);
    QLabel *next =
        reviewLabel(FlashcardReviewTexts::comesBack(_cards ? _cards->nextStep(_args.scope) : std::nullopt),
                    13, 400, TirColors::muted);
    next->setObjectName(u"card-review-next"_s);
    column->addWidget(next);
    column->addSpacing(8);
    auto *finish = new TirButton(u"Voltar aos cards"_s, TirButtonKind::filled);
    finish->setObjectName(u"card-review-finish"_s);
    finish->setAccessibleName(u"Voltar aos cards"_s);
    connect(finish, &QAbstractButton::clicked, this, [this] {
        if (_args.onClose)
            _args.onClose();
    });
    column->addWidget(finish, 0, Qt::AlignHCenter);
    column->addStretch(1);
    outer->addWidget(inner, 1);
    return box;
}

} // namespace tirven
