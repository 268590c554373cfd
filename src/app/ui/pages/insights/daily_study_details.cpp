/*
 * Builds the panel with today's study and the dialog that holds it. refresh() reads the controller
 * and the clock, makes a whole new widget tree from them and swaps it for the old one; arrange()
 * then sets the direction of its middle part from the width. The constructor and the controller's
 * second ticks both lead to refresh(), while a resize needs arrange() alone. openDailyDetails()
 * puts the panel in a region that makes it through a callback, so that callback can run long after
 * the function built it: the controller is held weakly there, but the clock by reference, and it
 * has to outlive the dialog.
 */
#include "ui/pages/insights/daily_study_details.h"

#include "ui/pages/insights/insights_text.h"

#include "application/study/study_controller.h"
#include "ui/kit/calendar_day_region.h"
#include "ui/kit/formatters.h"
#include "ui/kit/motion.h"
#include "ui/kit/study_side_card.h"
#include "ui/kit/study_subject_label.h"
#include "ui/kit/surfaces.h"
#include "ui/kit/thin_scroll_bar.h"
#include "ui/kit/tir_colors.h"
#include "ui/kit/tir_dialog_route.h"
#include "ui/kit/tir_fonts.h"
#include "ui/kit/tir_form_icon.h"
#include "ui/kit/tir_icon_button.h"
#include "ui/kit/widget_colors.h"
#include "ui/pages/insights/insights_glyph.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

// The captions in capitals stay at size 11 whatever the text scale, unlike the texts whose size is
// multiplied by _textScale.
QFont detailsCaption()
{
    return TirFonts::text(11, 600, 1.2);
}

// A hairline across the column, in the surfaces' border tone.
class DetailsDivider final : public QWidget {
public:
    DetailsDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), surfaces(this).border());
    }
};

// The block card: a hairline on its left side, 16 px of room inside it.
class DetailsBlockCard final : public QWidget {
public:
    DetailsBlockCard() { setObjectName(u"daily-active-session"_s); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, 1, height()), surfaces(this).border());
    }
};

// A bar of a discipline's share: a faint track filled to `fraction` in the accent.
class DetailsShareBar final : public QWidget {
public:
    // The clamp keeps the fill inside the track: a share of 1.2 is drawn as a full bar and a
    // negative one as an empty bar.
    explicit DetailsShareBar(double fraction)
        : _fraction(std::clamp(fraction, 0.0, 1.0))
    {
        setFixedHeight(3);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor track(Qt::white);
        track.setAlphaF(0.06);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
        painter.setBrush(brandAccent(this));
        // The fill is measured from the current width, so it follows a resize without new data: a
        // fraction of 0.25 fills 50 px of a bar 200 px wide.
        painter.drawRoundedRect(QRectF(0, 0, width() * _fraction, height()), 1.5, 1.5);
    }

private:
    double _fraction;
};

} // namespace

// The sign picks the word and the absolute value is formatted, so the text carries no minus:
// -600000 ms becomes ten minutes "abaixo da sua média". Exactly 0 alone gets the sentence without
// a time; a difference of 0.4 ms is rounded to 0 for the formatter but still reads "acima".
QString dailyComparisonText(const DailyComparison &comparison)
{
    const double d = comparison.differenceMs;
    if (d == 0)
        return u"Na média dos 7 dias anteriores"_s;
    return formatStudy(std::llround(std::abs(d))) + (d > 0 ? u" acima"_s : u" abaixo"_s) + u" da sua média"_s;
}

// A text scale that is not finite or not above 0 becomes 1, because it multiplies font sizes and
// the width at which arrange() changes the layout.
DailyStudyDetails::DailyStudyDetails(StudyController &controller, Clock &clock, qreal textScale,
                                     QWidget *parent)
    : QWidget(parent)
    , _controller(&controller)
    , _clock(clock)
    , _textScale(std::isfinite(textScale) && textScale > 0 ? textScale : 1)
{
    _layout = new QVBoxLayout(this);
    _layout->setContentsMargins(0, 0, 0, 0);
    // With reduced motion the ticks are ignored, so the remaining time stands still until
    // something else makes the content again. The listener captures this and therefore has to go
    // in the destructor.
    _ticks = controller.secondTicks().addListener([this] {
        if (!reducedMotion())
            refresh();
    });
    refresh();
}

// The controller may be destroyed first; the weak pointer is null then and there is no listener
// left to remove.
DailyStudyDetails::~DailyStudyDetails()
{
    if (_controller)
        _controller->secondTicks().removeListener(_ticks);
}

// Everything is built anew rather than updated, so no widget pointer into the content may be kept
// across a call. Without a controller the last content stays as it is.
void DailyStudyDetails::refresh()
{
    if (!_controller)
        return;
    StudyController &controller = *_controller;
    const StudyState &state = *controller.state();
    const DateTime now = _clock.now();
    const DisciplineTimes totals = controller.todayStudyTotals();
    const qint64 total = totals.total();
    const bool running = controller.activeBlockId().has_value();
    const StudyBlockRef block = controller.summaryBlock();
    const QColor grey = QColor::fromRgba(TirColors::muted);

    // The new tree is completed apart from the panel; the old content keeps its place until the
    // swap at the end.
    auto *column = new QWidget;
    auto *rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    auto *sparkle = new InsightsGlyph(InsightsGlyphKind::insights);
    sparkle->setIconSize(18);
    // The glyph has no parent yet, so the accent is looked up from this widget.
    sparkle->setColor(brandAccent(this));
    heading->addWidget(sparkle);
    heading->addWidget(insightsText(u"daily-details-title"_s, u"Detalhes do dia"_s,
                                    TirFonts::text(16 * _textScale, 600),
                                    QColor::fromRgba(TirColors::lightInk)));
    heading->addStretch(1);
    rows->addLayout(heading);
    rows->addSpacing(8);
    rows->addWidget(insightsText(u"daily-details-date"_s, formatDate(now.toLocal()),
                                 TirFonts::text(12 * _textScale), grey));
    rows->addSpacing(16);
    rows->addWidget(new DetailsDivider);
    rows->addSpacing(16);

    // The study column and, beside or under it, the block card.
    auto *study = new QWidget;
    auto *studyRows = new QVBoxLayout(study);
    studyRows->setContentsMargins(0, 0, 0, 0);
    studyRows->setSpacing(8);
    studyRows->addWidget(
        insightsText(u"daily-details-caption"_s, u"TEMPO ESTUDADO"_s, detailsCaption(), grey));
    studyRows->addWidget(insightsText(u"daily-details-total"_s, formatStudy(total),
                                      TirFonts::text(34 * _textScale, 600),
                                      QColor::fromRgba(TirColors::lightInk)));
    // The number decides between singular and plural: 1 gives "1 disciplina", while 0 and 3 give
    // "0 disciplinas" and "3 disciplinas".
    const int subjects = int(totals.size());
    QLabel *subjectsLine = insightsText(u"daily-details-subjects"_s,
                                        (running ? u"Em andamento"_s : u"Seu ritmo, seu tempo"_s) + u" · "_s
                                            + QString::number(subjects) + u" "_s
                                            + (subjects == 1 ? u"disciplina"_s : u"disciplinas"_s),
                                        TirFonts::text(12 * _textScale), grey);
    // Without wrapping the line would ask for its full length and push the block card aside in a
    // narrow dialog.
    subjectsLine->setWordWrap(true);
    studyRows->addWidget(subjectsLine);
    // There may be nothing to compare with; the line is then left out instead of showing an empty
    // one.
    if (const std::optional<DailyComparison> comparison = dailyComparison(state, now, total)) {
        QLabel *line = insightsText(u"daily-comparison"_s, dailyComparisonText(*comparison),
                                    TirFonts::text(12 * _textScale), grey);
        line->setWordWrap(true);
        line->setToolTip(u"Comparação com a média dos sete dias anteriores completos, incluindo dias sem "
                         "estudo. Hoje ainda está em andamento."_s);
        studyRows->addWidget(line);
    }
    // Takes up the spare height, so the texts stay at the top when the block card beside them is
    // taller.
    studyRows->addStretch(1);

    auto *main = new QBoxLayout(QBoxLayout::LeftToRight);
    // arrange() finds the layout again by this name. Changed in one place only, the two halves
    // would stay side by side at any width. The direction given above is provisional, since
    // refresh() ends with arrange().
    main->setObjectName(u"daily-details-main"_s);
    main->setSpacing(16);
    main->addWidget(study, 1);
    if (block) {
        auto *card = new DetailsBlockCard;
        auto *cardRows = new QVBoxLayout(card);
        // 17 is the hairline of 1 px that the card paints itself plus the 16 px of room after it.
        cardRows->setContentsMargins(17, 0, 0, 0);
        cardRows->setSpacing(0);
        // The block's own stored time tells paused from concluded, while the time displayed below
        // comes from the controller's remainingMs(). Not running with 60000 stored reads "SESSÃO
        // PAUSADA" and "restantes"; with 0 stored it reads "SESSÃO CONCLUÍDA" and "concluída". The
        // note goes by the stored time alone, even for a running block.
        const qint64 stored = block->remainingMs();
        const QString stateText =
            running ? u"SESSÃO ATUAL"_s : (stored > 0 ? u"SESSÃO PAUSADA"_s : u"SESSÃO CONCLUÍDA"_s);
        cardRows->addWidget(insightsText(u"daily-session-state"_s, stateText, detailsCaption(), grey), 0,
                            Qt::AlignRight);
        cardRows->addSpacing(8);
        // The block may name a discipline that the state can't find; the card then shows an empty
        // name in the muted colour.
        const DisciplineRef discipline = state.discipline(block->disciplineId);
        auto *subject =
            new StudySubjectLabel(discipline ? discipline->name : QString(),
                                  QColor::fromRgba(discipline ? discipline->color : TirColors::muted));
        subject->setObjectName(u"daily-session-subject"_s);
        cardRows->addWidget(subject, 0, Qt::AlignRight);
        cardRows->addSpacing(8);
        QFont clock = TirFonts::text(22 * _textScale, 600);
        cardRows->addWidget(insightsText(u"daily-session-remaining"_s,
                                         formatTime(controller.remainingMs(*block)), clock,
                                         QColor::fromRgba(TirColors::lightInk)),
                            0, Qt::AlignRight);
        cardRows->addSpacing(4);
        cardRows->addWidget(insightsText(u"daily-session-note"_s,
                                         stored > 0 ? u"restantes"_s : u"concluída"_s,
                                         TirFonts::text(12 * _textScale), grey),
                            0, Qt::AlignRight);
        cardRows->addStretch(1);
        main->addWidget(card, 1);
    }
    rows->addLayout(main);

    // How the day's time is spread, in the disciplines' own order.
    if (!totals.isEmpty()) {
        rows->addSpacing(16);
        rows->addWidget(new DetailsDivider);
        rows->addSpacing(16);
        rows->addWidget(insightsText(u"daily-details-distribution"_s, u"Distribuição do tempo"_s,
                                     TirFonts::text(14 * _textScale, 600),
                                     QColor::fromRgba(TirColors::lightInk)));
        rows->addSpacing(16);
        // Goes through the state's list and not through the totals, which fixes the order of the
        // rows whatever their times. Time under an id that the state doesn't list gets no row.
        for (const DisciplineRef &d : state.disciplines()) {
            const qint64 ms = totals.value(d->id);
            if (ms <= 0)
                continue;
            auto *row = new QWidget;
            row->setObjectName(u"daily-details-row-"_s + d->id);
            // Lets assistive technology read name and time as one phrase, as in "name: time",
            // instead of two separate labels.
            row->setAccessibleName(d->name + u": "_s + formatStudy(ms));
            auto *parts = new QVBoxLayout(row);
            parts->setContentsMargins(0, 0, 0, 0);
            parts->setSpacing(8);
            auto *line = new QHBoxLayout;
            line->addWidget(new StudySubjectLabel(d->name, QColor::fromRgba(d->color)), 1);
            line->addWidget(insightsText(u"daily-details-time-"_s + d->id, formatStudy(ms),
                                         TirFonts::text(12 * _textScale, 600),
                                         QColor::fromRgba(TirColors::lightInk)));
            parts->addLayout(line);
            // The share is of the whole day, not of the largest row: 45 of 180 minutes give 0.25.
            // The test keeps a total of 0 from being a divisor.
            parts->addWidget(new DetailsShareBar(total > 0 ? double(ms) / double(total) : 0));
            rows->addWidget(row);
            rows->addSpacing(16);
        }
    }

    auto *card = new StudySideCard(new StudyCardWell(column, StudySideCard::padding(false)), {});
    card->setObjectName(u"daily-details-panel"_s);
    card->setAccessibleName(u"Detalhes do dia"_s);
    // The old content may not be destroyed on the spot, as its own events may still be under way.
    // It leaves the layout and is hidden at once, so two panels don't show while it waits for the
    // event loop.
    if (_content) {
        _layout->removeWidget(_content);
        _content->hide();
        _content->deleteLater();
    }
    // Has to come before arrange(), which searches _content: the old tree still exists and holds a
    // layout of the same name.
    _content = card;
    _layout->addWidget(card);
    arrange();
}

// Runs after each rebuild, because a new tree starts side by side, and after each resize. At a
// text scale of 1.5 the change comes at 555 px.
void DailyStudyDetails::arrange()
{
    if (!_content)
        return;
    auto *main = _content->findChild<QBoxLayout *>(u"daily-details-main"_s);
    if (!main)
        return;
    // Side by side from 370 × the text scale; the block card goes under the column when narrower.
    const bool beside = width() >= 370 * _textScale;
    main->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The parent's layout respects this hint. With the content's own minimum width the panel could be
// kept too wide to ever reach the limit at which arrange() stacks it; the height still comes from
// the content.
QSize DailyStudyDetails::minimumSizeHint() const
{
    return {0, QWidget::minimumSizeHint().height()};
}

void DailyStudyDetails::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// The task ends when the dialog closes. The builder lives in the coroutine's frame until then, and
// the caller's clock has to live as long.
QCoro::Task<> openDailyDetails(QWidget *context, StudyController &controller, Clock &clock, qreal textScale)
{
    QPointer<StudyController> owner(&controller);
    const TirDialogRoute::Builder build = [owner, &clock, textScale](TirDialogRoute &route) -> QWidget * {
        auto *frame = new QWidget;
        frame->setObjectName(u"daily-details-dialog"_s);
        frame->setMaximumWidth(620);
        auto *rows = new QVBoxLayout(frame);
        rows->setContentsMargins(16, 16, 16, 16);
        rows->setSpacing(8);
        auto *close = new TirIconButton(new TirFormIcon(TirFormGlyph::close));
        close->setObjectName(u"daily-details-close"_s);
        close->setToolTip(u"Fechar detalhes do dia"_s);
        close->setAccessibleName(u"Fechar detalhes do dia"_s);
        // The route is also the connection's context, so the captured reference isn't used once
        // the route is gone.
        QObject::connect(close, &QAbstractButton::clicked, &route, [&route] { route.pop(); });
        rows->addWidget(close, 0, Qt::AlignRight);
        // The region calls this each time it needs a panel. If the controller has gone by then it
        // gets an empty widget, as a panel can't be made without one.
        auto *region = new CalendarDayRegion(
            owner.data(),
            [owner, &clock, textScale]() -> QWidget * {
                return owner ? new DailyStudyDetails(*owner, clock, textScale) : new QWidget;
            },
            clock);
        auto *scroll = new QScrollArea;
        scroll->setObjectName(u"daily-details-scroll"_s);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        makeThinScrollBar(scroll->verticalScrollBar());
        scroll->setWidget(region);
        // Has to follow setWidget(), which turns the background filling on; before it, the call
        // would have no effect and the region would cover the dialog's surface.
        region->setAutoFillBackground(false);
        // A short day keeps the dialog small and a long one scrolls: a region of 300 px gives a
        // minimum of 300, one of 900 gives 520. The hint is read once, when the dialog is built.
        scroll->setMinimumHeight(std::min(520, region->sizeHint().height()));
        rows->addWidget(scroll, 1);
        route.setInitialFocus(close);
        return frame;
    };
    co_await showTirDialog(build, context);
}

} // namespace tirven
