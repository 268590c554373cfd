// The three cards above the block queue about the selected discipline: time studied (today, in
// total, blocks left and its share of the cycle), its materials, and its flashcards due today.
// The time card follows the running block of that discipline each second.
#pragma once

#include "base/listenable.h"
#include "domain/study/discipline_overview.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QBoxLayout;

namespace tirven {

class FlashcardController;
class StudyController;

/** One detail line of a card: the value (grey when it is "0" or "0%") and its label. */
struct OverviewDetail {
    QString value;
    QString label;

    friend bool operator==(const OverviewDetail &, const OverviewDetail &) = default;
};

/** The time card's detail lines for `overview`. */
[[nodiscard]] QList<OverviewDetail> overviewTimeDetails(const DisciplineOverview &overview);
/** The notes card's detail lines for `overview`. */
[[nodiscard]] QList<OverviewDetail> overviewMaterialDetails(const DisciplineOverview &overview);
/** The flashcards card's detail lines. */
[[nodiscard]] QList<OverviewDetail> overviewCardDetails(qint64 reviews, qint64 fresh, qint64 total);
/** The runs of a value text: digit runs and other runs, in order. */
[[nodiscard]] QStringList overviewValueRuns(const QString &text);
/** Whether a detail value is drawn grey. */
[[nodiscard]] bool overviewDetailIsZero(const QString &value);

class SessionOverview final : public QWidget {
public:
    static constexpr int kRowMinWidth = 480;
    static constexpr qreal kNarrowCard = 360;

    SessionOverview(StudyController &controller,
                    std::function<void(const QString &disciplineId)> openFlashcards, qreal textScale = 1,
                    QWidget *parent = nullptr);
    ~SessionOverview() override;

    /** Builds the cards again from the controller's state now. */
    void rebuild();
    /** Takes `width` and builds the cards for it, unless they are built for it already: the page
        gives the width it is about to lay the overview out at, so that its first layout already
        finds the cards of that width. */
    void prepareWidth(int width);

    /** The app's text scale: a card narrower than 360 times it puts its details below. */
    [[nodiscard]] qreal textScale() const { return _textScale; }
    void setTextScale(qreal textScale);
    /** Whether a card `width` wide at `textScale` puts its details below its value. */
    [[nodiscard]] static bool isNarrowCard(qreal width, qreal textScale);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *timeCard(qreal width);
    QWidget *notesCard(qreal width);
    QWidget *flashcardsCard(qreal width);
    void watchFlashcards();

    QPointer<StudyController> _controller;
    std::function<void(const QString &)> _openFlashcards;
    QPointer<FlashcardController> _flashcards;
    ListenerId _listener = 0;
    ListenerId _cardsListener = 0;
    QWidget *_content = nullptr;
    /** Built at least once, and the width it was last built at. */
    bool _built = false;
    int _builtWidth = 0;
    bool _row = true;
    qreal _textScale = 1;
};

} // namespace tirven
