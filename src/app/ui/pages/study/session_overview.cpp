/*
 * Shows three cards about the selected discipline: time studied, materials and flashcards. Changes
 * reported by the study or flashcard controller, and changes of width or text scale, lead to a
 * rebuild, which drops the old content widget and builds new cards from current state. The width
 * decides whether the cards stand in a row or a column, and each card's share of it decides
 * whether its details go beside or below its value. Free functions turn counts into lines of
 * details, one widget lays them out with the value, and another puts the glass panel and the
 * optional tap behind it. The studied time is handed over as a builder function, so that card can
 * be made again without rebuilding the other two.
 */
#include "ui/pages/study/session_overview.h"

#include "application/flashcards/flashcard_controller.h"
#include "application/study/study_controller.h"
#include "domain/flashcards/card_overview.h"
#include "ui/effects/frosted_glass.h"
#include "ui/effects/glass_shadow.h"
#include "ui/kit/formatters.h"
#include "ui/kit/keyboard_path.h"
#include "ui/kit/measured_label.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_nav_icon.h"
#include "ui/pages/sessions/session_clock_region.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QResizeEvent>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The singular is for exactly 1, so zero takes the plural: "0 sessões", "1 sessão", "2 sessões".
QString overviewPlural(qint64 count, const QString &one, const QString &many)
{
    return count == 1 ? one : many;
}

// Wraps the text, HTML-escaped, in a span with its own size, weight and colour. QColor::name()
// gives #rrggbb, so the alpha of the colour is dropped. Colour and text go in through one
// two-string arg call, so a percent sign and digit within the text are not taken for a
// placeholder.
QString overviewRich(const QString &text, int px, int weight, QRgb color)
{
    return u"<span style=\"font-size:%1px; font-weight:%2; color:%3\">%4</span>"_s.arg(px).arg(weight).arg(
        QColor::fromRgba(color).name(), text.toHtmlEscaped());
}

// The key becomes the object name and may be empty. The format is fixed to rich text because the
// labels are filled with spans, whose sizes override the font set here. The wrap flag picks the
// label class; turning word wrap on is left to the caller.
QLabel *overviewLabel(const QString &key, bool wrap = false)
{
    QLabel *label = wrap ? new MeasuredLabel : new QLabel;
    label->setObjectName(key);
    label->setTextFormat(Qt::RichText);
    label->setFont(TirFonts::text(12));
    return label;
}

// A card: glyph and value on the left, the details on the right (or below when narrow), and an
// optional cycle bar along the bottom.
class OverviewCard final : public QWidget {
public:
    // The callers fill this with designated initializers, which C++ accepts only in declaration
    // order, so moving a field means reordering those calls too.
    struct Args {
        TirNavGlyph glyph;
        QString label;
        QString value;
        QString valueKey;
        // Colour of the digits in the value; unset, they take the light ink.
        std::optional<QRgb> valueColor;
        // Filled share of the cycle bar, 1 being full; unset, the card has no bar.
        std::optional<double> progress;
        QList<OverviewDetail> details;
        /** A plain last line (the total time), with its key. */
        QString footnote;
        QString footnoteKey;
        // Object name for the detail lines whose label holds " · "; the other lines get an empty
        // name.
        QString detailsKey;
        bool narrow = false;
        // Widest the glyph and value may be when the details stand beside them; not used in a
        // narrow card.
        qreal valueWidth = 0;
    };

    // Builds the whole card once from its arguments. Only the progress is kept, for painting; new
    // figures need a new card.
    explicit OverviewCard(Args args)
        : _progress(args.progress)
    {
        setAccessibleName(args.label);
        auto *symbol = new TirNavIcon(args.glyph);
        symbol->setObjectName(args.valueKey + u"-symbol"_s);
        symbol->setIconSize(18);
        symbol->setColor(QColor::fromRgba(TirColors::muted));
        symbol->setToolTip(args.label);
        symbol->setAccessibleName(args.label);

        QString rich;
        // Digits are drawn large and the units between them small and muted: "2h 15min" gives "2"
        // and "15" at 28 pixels, "h " and "min" at 14.
        for (const QString &run : overviewValueRuns(args.value)) {
            const bool digits = run.contains(QRegularExpression(u"\\d"_s));
            rich += digits ? overviewRich(run, 28, 600, args.valueColor.value_or(TirColors::lightInk))
                           : overviewRich(run, 14, 500, TirColors::muted);
        }
        QLabel *value = overviewLabel(args.valueKey);
        value->setText(rich);
        // The label's own text is markup, so the plain value is given for screen readers.
        value->setAccessibleName(args.value);

        auto *head = new QWidget;
        auto *headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 0, 0, 0);
        headRow->setSpacing(8);
        headRow->addWidget(symbol, 0, Qt::AlignVCenter);
        headRow->addWidget(value, 1, Qt::AlignVCenter);

        auto *details = new QWidget;
        details->setObjectName(args.valueKey + u"-details"_s);
        auto *column = new QVBoxLayout(details);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        for (const OverviewDetail &detail : args.details) {
            QLabel *line = overviewLabel(
                args.detailsKey.isEmpty() || !detail.label.contains(u" · "_s) ? QString() : args.detailsKey,
                true);
            QString text;
            if (!detail.value.isEmpty()) {
                // Zero values are muted so that the lines with something to report stand out.
                text =
                    overviewRich(detail.value, 12, 600,
                                 overviewDetailIsZero(detail.value) ? TirColors::muted : TirColors::lightInk)
                    + u" "_s;
            }
            // A detail without a value is drawn as its label alone, which is how a plain message
            // takes the place of figures.
            text += overviewRich(detail.label, 12, 400, TirColors::muted);
            line->setText(text);
            // A card may be a third of a narrow column: a long line breaks rather than being cut.
            line->setWordWrap(true);
            line->setAccessibleName(detail.value.isEmpty() ? detail.label
                                                           : detail.value + u' ' + detail.label);
            column->addWidget(line);
        }
        if (!args.footnote.isEmpty()) {
            QLabel *foot = overviewLabel(args.footnoteKey);
            foot->setText(overviewRich(args.footnote, 11, 400, TirColors::muted));
            foot->setAccessibleName(args.footnote);
            column->addWidget(foot);
        }

        auto *layout = new QBoxLayout(args.narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
        layout->setContentsMargins(16, 16, 16, 16);
        if (args.narrow) {
            layout->setSpacing(8);
            layout->addWidget(head);
            layout->addWidget(details);
            // Takes up the spare height, so that value and details stay together at the top when a
            // neighbouring card is taller.
            layout->addStretch(1);
        } else {
            layout->setSpacing(16);
            // The value keeps to its share of the card and the details, with stretch 1, get the
            // rest. The fraction is cut off, and at least 1 pixel is kept.
            head->setMaximumWidth(std::max(1, int(args.valueWidth)));
            layout->addWidget(head);
            auto *rule = new QWidget;
            rule->setFixedSize(1, 48);
            // A plain widget paints no background of its own; filling it with the window colour
            // set below is what draws the line.
            rule->setAutoFillBackground(true);
            QPalette p = rule->palette();
            p.setColor(QPalette::Window, TirColors::hairline());
            rule->setPalette(p);
            layout->addWidget(rule, 0, Qt::AlignVCenter);
            layout->addWidget(details, 1, Qt::AlignVCenter);
        }
        if (_progress) {
            // Stands outside the layout and paints nothing: the card paints the bar itself, and
            // this child only marks its place under a name. Mouse events pass through it to the
            // card.
            _bar = new QWidget(this);
            _bar->setObjectName(u"overview-cycle-bar"_s);
            _bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!_progress)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Set in 16 at the sides, 3 high, ending 8 above the bottom edge. A card 300 by 120 has
        // its track at x 16, y 109, 268 wide.
        const QRectF track(16, height() - 8 - 3, width() - 32, 3);
        painter.setBrush(TirColors::hairline());
        painter.drawRoundedRect(track, 1.5, 1.5);
        // A share above 1 fills the track and no more; at 0.25 a track of 268 is filled for 67
        // pixels. At zero the accent is left out altogether.
        const double share = std::clamp(*_progress, 0.0, 1.0);
        if (share > 0) {
            painter.setBrush(brandAccent(this));
            painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * share, 3)), 1.5, 1.5);
        }
    }
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // Must stay equal to the track in paintEvent: height() - 11 is the same as height() - 8 -
        // 3.
        if (_bar)
            _bar->setGeometry(16, height() - 11, width() - 32, 3);
    }

private:
    std::optional<double> _progress;
    QWidget *_bar = nullptr;
};

// The translucent panel behind each card.
class OverviewGlass final : public QWidget {
public:
    // The layout makes the child a part of this panel, filling it to the edges. Glass and shadow
    // are given the same outline, rounded by 16, so a change of radius has to be made in both, and
    // in the focus ring. Without onTap the panel takes no focus, name or hand cursor.
    explicit OverviewGlass(QWidget *child, std::function<void()> onTap = {}, QString tapLabel = {})
        : _onTap(std::move(onTap))
        , _glass(this, [](const QRectF &rect) {
            QPainterPath path;
            path.addRoundedRect(rect, 16, 16);
            return path;
        })
    {
        setObjectName(u"overview-glass"_s);
        GlassShadow::follow(this, [](const QRectF &rect) {
            QPainterPath path;
            path.addRoundedRect(rect, 16, 16);
            return path;
        });
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
        if (_onTap) {
            setFocusPolicy(Qt::StrongFocus);
            setAccessibleName(tapLabel);
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        _glass.paint(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        if (_onTap && hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            // The ring is drawn one pixel in: half of the 1.5 pen reaches 0.75 outwards, so the
            // stroke stays within the widget and is not clipped.
            painter.setPen(QPen(TirColors::hairline(0.3), 1.5));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
        }
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release within the panel, so dragging off before letting go cancels the tap.
        if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            _onTap();
    }
    // Qt sends the release to the widget that accepted the press. A panel without a tap ignores
    // the press, which then goes on to its parent.
    void mousePressEvent(QMouseEvent *event) override { event->setAccepted(bool(_onTap)); }
    // Gives the keyboard the same action as a click; other keys go on to the base class and from
    // there to the parent.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (_onTap
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                || event->key() == Qt::Key_Space)) {
            _onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    // The glass is attached while the panel is shown and detached in hideEvent; the two calls must
    // stay paired.
    void showEvent(QShowEvent *e) override
    {
        QWidget::showEvent(e);
        _glass.attach();
    }
    void hideEvent(QHideEvent *e) override
    {
        QWidget::hideEvent(e);
        _glass.detach();
    }
    // The ring depends on hasFocus(), so gaining or losing focus needs a repaint.
    void focusInEvent(QFocusEvent *e) override
    {
        QWidget::focusInEvent(e);
        update();
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QWidget::focusOutEvent(e);
        update();
    }

private:
    // Empty for a panel that cannot be tapped; the handlers test it before acting.
    std::function<void()> _onTap;
    FrostedGlass _glass;
};

} // namespace

// Splits the text into alternating runs of digits and non-digits, dropping nothing: joined again
// they give the text. An empty text gives no runs.
QStringList overviewValueRuns(const QString &text)
{
    QStringList runs;
    static const QRegularExpression pattern(u"\\d+|\\D+"_s);
    auto it = pattern.globalMatch(text);
    while (it.hasNext())
        runs.append(it.next().captured());
    return runs;
}

// Compares the finished text, not a number: "0" and "0%" match, while "00" or "0 %" would not.
bool overviewDetailIsZero(const QString &value)
{
    return value == u"0"_s || value == u"0%"_s;
}

// With 5 blocks, 2 of them finished, and a plan share of 0.25 the lines read "5 sessões", "3
// faltam · 2 finalizadas" and "25% do ciclo". Without blocks the middle line is left out. Its " ·
// " is also what earns it the object name in the card, so the separator must not change on one
// side alone.
QList<OverviewDetail> overviewTimeDetails(const DisciplineOverview &o)
{
    QList<OverviewDetail> details;
    details.append({QString::number(o.blockCount), overviewPlural(o.blockCount, u"sessão"_s, u"sessões"_s)});
    if (o.blockCount > 0) {
        const int left = o.blockCount - o.finishedCount;
        details.append({QString::number(left),
                        overviewPlural(left, u"falta"_s, u"faltam"_s) + u" · "_s
                            + QString::number(o.finishedCount) + u' '
                            + overviewPlural(o.finishedCount, u"finalizada"_s, u"finalizadas"_s)});
    }
    // Rounded to the nearest whole percent: a share of 0.336 shows as 34%.
    details.append({QString::number(std::lround(100 * o.planShare)) + u'%', u"do ciclo"_s});
    return details;
}

// Lessons, summaries and mocks are listed even at zero, so these three lines keep their places;
// the general category joins them only when it has something.
QList<OverviewDetail> overviewMaterialDetails(const DisciplineOverview &o)
{
    const auto count = [&](MaterialCategory c) { return o.materialCounts.value(c, 0); };
    QList<OverviewDetail> details{
        {QString::number(count(MaterialCategory::lesson)),
         overviewPlural(count(MaterialCategory::lesson), u"aula"_s, u"aulas"_s)},
        {QString::number(count(MaterialCategory::summary)),
         overviewPlural(count(MaterialCategory::summary), u"resumo"_s, u"resumos"_s)},
        {QString::number(count(MaterialCategory::mock)),
         overviewPlural(count(MaterialCategory::mock), u"simulado"_s, u"simulados"_s)},
    };
    if (const int general = count(MaterialCategory::general); general > 0)
        details.append({QString::number(general), overviewPlural(general, u"outro"_s, u"outros"_s)});
    return details;
}

// The total decides, not what is due: a discipline with cards but none due still lists its zeros,
// and one without cards gets a single message with an empty value.
QList<OverviewDetail> overviewCardDetails(qint64 reviews, qint64 fresh, qint64 total)
{
    if (total == 0)
        return {{QString(), u"Nenhum card nesta disciplina"_s}};
    return {{QString::number(reviews), overviewPlural(reviews, u"revisão"_s, u"revisões"_s)},
            {QString::number(fresh), overviewPlural(fresh, u"novo"_s, u"novos"_s)},
            {QString::number(total), overviewPlural(total, u"card no total"_s, u"cards no total"_s)}};
}

SessionOverview::SessionOverview(StudyController &controller,
                                 std::function<void(const QString &disciplineId)> openFlashcards,
                                 qreal textScale, QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _openFlashcards(std::move(openFlashcards))
    , _textScale(textScale)
{
    setObjectName(u"session-overview"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The flashcard controller is looked up again before the rebuild, since the study controller
    // may now hand out another one and the cards must read from that.
    _listener = controller.addListener([this] {
        watchFlashcards();
        rebuild();
    });
    watchFlashcards();
    // The cards are built once the width is known (`prepareWidth`, or the resize every widget is
    // sent before it is first shown): built at a guess, they would be built again at once.
}

// Both listeners capture this object, so they are removed before it goes; a later notification
// would otherwise call into a destroyed widget.
SessionOverview::~SessionOverview()
{
    if (_controller)
        _controller->removeListener(_listener);
    if (_flashcards)
        _flashcards->removeListener(_cardsListener);
}

// Keeps one registration at a time. An unchanged controller returns early, which avoids a second
// listener on each notification; on a change the old listener goes first, because its handle is
// overwritten by the new one.
void SessionOverview::watchFlashcards()
{
    FlashcardController *cards = _controller ? _controller->flashcards() : nullptr;
    if (cards == _flashcards)
        return;
    if (_flashcards)
        _flashcards->removeListener(_cardsListener);
    _flashcards = cards;
    if (_flashcards)
        _cardsListener = _flashcards->addListener([this] { rebuild(); });
}

QSize SessionOverview::sizeHint() const
{
    return _content ? _content->sizeHint() : QSize(0, 0);
}

// Rebuilds when nothing was built yet, when the width crosses the row limit, or when existing
// cards were built for another width. A change of height alone keeps the cards.
void SessionOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool row = width() >= kRowMinWidth;
    // Cards built for this width already (ahead of the first layout) are kept: a resize held back
    // while hidden arrives without the size before it.
    if (!_built || row != _row || (_content && _builtWidth != width()))
        rebuild();
}

void SessionOverview::prepareWidth(int width)
{
    // Shown, the resize rebuilds at once; hidden, its event is held back.
    resize(width, height());
    // When the widget is visible, resize() has already rebuilt through resizeEvent and the widths
    // match, so this does nothing. It compares the actual width, because size limits may have held
    // the requested one back.
    if (!_built || _builtWidth != this->width())
        rebuild();
}

// The limit grows with the text: at a scale of 1.5 a card counts as narrow below one and a half
// times kNarrowCard.
bool SessionOverview::isNarrowCard(qreal width, qreal textScale)
{
    return width < kNarrowCard * textScale;
}

// Without content the new scale is only stored; the next build reads it.
void SessionOverview::setTextScale(qreal textScale)
{
    if (_textScale == textScale)
        return;
    _textScale = textScale;
    if (_content)
        rebuild();
}

// Marked as built, with the width used, even when no discipline is selected, so that the empty
// state counts as a finished build too.
void SessionOverview::rebuild()
{
    _built = true;
    _builtWidth = width();
    if (_content) {
        layout()->removeWidget(_content);
        _content->hide();
        // Deletion waits for the event loop: a rebuild can be set off from within a card's own
        // tap, and deleting at once would destroy the widget whose handler is still running. Until
        // then the old cards are hidden and out of the layout.
        _content->deleteLater();
        _content = nullptr;
    }
    if (!_controller || !_controller->selectedDiscipline()) {
        setFixedHeight(0);
        return;
    }
    // Undoes the setFixedHeight(0) of the empty state, which had set both limits; leaving either
    // at its old value could hold the new cards at no height.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Without a width yet, twice the row limit is assumed, which gives the row form.
    const qreal w = width() > 0 ? width() : kRowMinWidth * 2;
    _row = w >= kRowMinWidth;
    // The row has two gaps of 16: a width of 932 leaves 300 for each card. In a column each card
    // has the full width.
    const qreal cardWidth = _row ? (w - 32) / 3 : w;
    _content = new QWidget;
    _content->setObjectName(u"sessions-overview"_s);
    auto *box = new QBoxLayout(_row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, _content);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(_row ? 16 : 12);
    for (QWidget *card : {timeCard(cardWidth), notesCard(cardWidth), flashcardsCard(cardWidth)}) {
        // Thirds whatever the cards hold: a longer value or line never widens its own card.
        if (_row)
            card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        box->addWidget(card, 1);
    }
    layout()->addWidget(_content);
    // The cards' stops belong where the overview stands, not at the end of the window's path.
    placeContentInKeyboardPath(this, _content);
}

// The card is made by a function handed to the clock region, which reads the state, the time and
// the pending entry afresh at every run. It captures the id and width by value, since it outlives
// this call.
QWidget *SessionOverview::timeCard(qreal width)
{
    const QString id = _controller->selectedDiscipline()->id;
    const StudyBlockRef active = _controller->activeBlock();
    // True only when the running block belongs to the discipline shown.
    const bool live = active && active->disciplineId == id;
    auto *region = new SessionClockRegion(
        *_controller,
        [this, id, width]() -> QWidget * {
            // The function may run after the controller is gone; it then yields no card.
            if (!_controller)
                return nullptr;
            const DisciplineOverview o = disciplineOverview(*_controller->state(), id, _controller->now(),
                                                            _controller->pendingStudyEntry());
            auto *card = new OverviewCard({.glyph = TirNavGlyph::sessions,
                                           .label = u"Tempo estudado"_s,
                                           .value = formatStudy(o.todayMs),
                                           .valueKey = u"overview-time-today"_s,
                                           .progress = o.planShare,
                                           .details = overviewTimeDetails(o),
                                           .footnote = formatStudy(o.totalMs) + u" no total"_s,
                                           .footnoteKey = u"overview-time-total"_s,
                                           .detailsKey = u"overview-time-sessions-left"_s,
                                           .narrow = isNarrowCard(width, _textScale),
                                           .valueWidth = width * 0.5});
            card->setObjectName(u"overview-time"_s);
            return card;
        },
        live);
    return new OverviewGlass(region);
}

// Uses only the material counts, so unlike the time card it passes no pending study entry and
// needs no clock region.
QWidget *SessionOverview::notesCard(qreal width)
{
    const QString id = _controller->selectedDiscipline()->id;
    const DisciplineOverview o = disciplineOverview(*_controller->state(), id, _controller->now());
    auto *card = new OverviewCard({.glyph = TirNavGlyph::notes,
                                   .label = u"Materiais e anotações"_s,
                                   .value = QString::number(o.materialCount()),
                                   .valueKey = u"overview-materials-count"_s,
                                   .details = overviewMaterialDetails(o),
                                   .narrow = isNarrowCard(width, _textScale),
                                   .valueWidth = width * 0.5});
    card->setObjectName(u"overview-notes"_s);
    return new OverviewGlass(card);
}

// Without a flashcard controller all counts stay zero, and the card shows 0 and the message for no
// cards.
QWidget *SessionOverview::flashcardsCard(qreal width)
{
    const QString id = _controller->selectedDiscipline()->id;
    qint64 reviews = 0;
    qint64 fresh = 0;
    qint64 total = 0;
    if (_flashcards) {
        const CardCounts counts = _flashcards->overview().of(CardScope{.disciplineId = id});
        // Cards in learning count as reviews: 3 learning, 5 in review and 2 fresh read "8
        // revisões" and "2 novos", with 10 as the large value.
        reviews = counts.learning + counts.review;
        fresh = counts.fresh;
        // The total counts every card of the discipline in the library, due or not; without a
        // library it stays zero.
        if (const FlashcardLibraryRef &library = _flashcards->library()) {
            for (const FlashcardRef &card : library->cards)
                total += card->disciplineId == id ? 1 : 0;
        }
    }
    // From 1 on the value takes the accent colour; at zero it keeps the default ink.
    const qint64 due = reviews + fresh;
    auto *card = new OverviewCard(
        {.glyph = TirNavGlyph::flashcards,
         .label = u"Flashcards"_s,
         .value = QString::number(due),
         .valueKey = u"overview-flashcards-today"_s,
         .valueColor = due >= 1 ? std::optional<QRgb>(brandAccent(this).rgba()) : std::nullopt,
         .details = overviewCardDetails(reviews, fresh, total),
         .narrow = isNarrowCard(width, _textScale),
         .valueWidth = width * 0.5});
    card->setObjectName(u"overview-flashcards"_s);
    // The id is captured by value, so a tap opens the discipline this card was built for.
    auto *glass = new OverviewGlass(
        card,
        [this, id] {
            if (_openFlashcards)
                _openFlashcards(id);
        },
        u"Abrir os flashcards"_s);
    glass->setObjectName(u"overview-flashcards-open"_s);
    return glass;
}

} // namespace tirven
