// The review of a place: a mixed deck driven by the keys, the wait for the next learning step on
// the fake clock, the daily limit of new cards, undo (bounded, one per key press, and keeping
// what changed on the card since the answer), the card face's sides, and the page opening it.
#include "ui/pages/flashcards/flashcard_review.h"

#include "application/flashcards/flashcard_controller.h"
#include "core/asset_bundle.h"
#include "domain/flashcards/card_status.h"
#include "domain/flashcards/flashcard_cloze.h"
#include "support/builders/controller_fixture.h"
#include "support/builders/flashcard_builders.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_engine.h"
#include "support/sync_wait.h"
#include "ui/effects/ambient_beat.h"
#include "ui/effects/hint_galaxy.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_notice.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"
#include "ui/pages/flashcards/flashcard_card_face.h"
#include "ui/pages/flashcards/flashcard_text.h"
#include "ui/pages/flashcards/flashcards_page.h"
#include "ui/pages/flashcards/occlusion_view.h"
#include "ui/shell/flashcards_page_args.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;
using test::card;
using test::studied;

namespace {

// An in-memory store for the controller. load() hands out the library given at construction each
// time; save() only records the latest library in `saved`, so a second load would return the first
// deck again and not the answered one.
class ReviewStore final : public FlashcardStore {
public:
    explicit ReviewStore(FlashcardLibraryRef library)
        : _library(std::move(library))
    {
    }
    // The reference is copied, so the member stays set and load() can run more than once. Nothing
    // here suspends, so the task is finished when the caller gets it.
    QCoro::Task<FlashcardLibraryRef> load() override { co_return FlashcardLibraryRef(_library); }
    QCoro::Task<> save(FlashcardLibraryRef library) override
    {
        // The library is taken by value because a coroutine's parameters live in its frame; it can
        // then be moved into the member without touching the caller's reference.
        saved = std::move(library);
        co_return;
    }
    FlashcardLibraryRef saved;

private:
    FlashcardLibraryRef _library;
};

// Encodes a plain picture in memory, so the tests need no image file on disk. The size matters
// because the picture card records its own width and height, and the two should agree.
QByteArray pngOf(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer has to be open for writing before the save, which writes through it into `bytes`.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Works on a copy, since a card is shared through its reference. The minute sets the order in
// which new cards are asked: minute 1 comes before minute 2. The callers pass 0 to 50, within one
// hour.
FlashcardRef withCreated(FlashcardRef base, int minute)
{
    Flashcard c = *base;
    c.created = DateTime::utc(2026, 1, 1, 0, minute);
    return makeRef<Flashcard>(std::move(c));
}

// "A [capital] of [France]" with the two clozes numbered 1 and 2, asking for `asked`.
FlashcardRef clozeCard(const QString &id, int asked, int minute)
{
    // One style per deletion: the cloze number on a run is what ties its text to the card that
    // asks for it.
    NoteStyle one;
    one.cloze = 1;
    NoteStyle two;
    two.cloze = 2;
    Flashcard c = *card(id, u"bio"_s);
    // Read together the runs give "Paris é a capital da França". With `asked` 2 the front shows
    // "Paris é a capital da [...]", and after the flip "[França]" in brackets.
    c.front = NoteDocument::make({NoteRun(u"Paris é a "_s), NoteRun(u"capital"_s, one), NoteRun(u" da "_s),
                                  NoteRun(u"França"_s, two)});
    // The answer is in the front text itself, so the back is left empty; the review then shows no
    // back text for this card.
    c.back = emptyCardSide();
    c.setCloze(asked);
    c.setGroup(u"g1"_s);
    c.created = DateTime::utc(2026, 1, 1, 0, minute);
    return makeRef<Flashcard>(std::move(c));
}

// A picture of 400 by 200 with three masks, asking for mask 2.
FlashcardRef maskCard(const QString &id, int minute)
{
    Flashcard c = *card(id, u"bio"_s);
    // The front is only the image run. Its id "pic" has to match both the image record below and
    // the id that the fixture's readImage accepts.
    c.front = NoteDocument::make({NoteRun::ofImage(u"pic"_s)});
    c.back = NoteDocument::plain(u"Mitocôndria"_s);
    c.setImages({makeRef<NoteImage>(NoteImage::placed(u"pic"_s, u"celula.png"_s, 400, 200))});
    // The rectangles lie along the diagonal and do not overlap: mask 1 ends at 0.3, mask 2 spans
    // 0.4 to 0.6 and mask 3 spans 0.7 to 0.9. Each can therefore be checked as covered or asked by
    // itself.
    c.setMasks({CardMask{.n = 1, .left = 0.1, .top = 0.1, .width = 0.2, .height = 0.2},
                CardMask{.n = 2, .left = 0.4, .top = 0.4, .width = 0.2, .height = 0.2},
                CardMask{.n = 3, .left = 0.7, .top = 0.7, .width = 0.2, .height = 0.2}});
    c.setMask(2);
    c.setGroup(u"g2"_s);
    c.created = DateTime::utc(2026, 1, 1, 0, minute);
    return makeRef<Flashcard>(std::move(c));
}

// Runs a real controller and review widget on a fake clock. A test calls open() with a deck,
// drives the review with key(), which settles after each press, and reads the result through the
// find helpers or from the controller's library. The review keeps plain pointers to the controller
// and the clock, so the window has to go before those members do.
class FlashcardReviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reduced motion is a global setting, so the earlier value is kept and put back in
        // TearDown; otherwise later tests would run with it. With it on, effects reach their end
        // state at once.
        wasReduced = reducedMotion();
        setReducedMotion(true);
    }
    void TearDown() override
    {
        // Deleting the window deletes the review inside it while the controller and clock are
        // still alive. A test that deletes the window itself sets the pointer to null, which makes
        // this a no-op.
        delete window;
        settle();
        setReducedMotion(wasReduced);
    }

    // Builds everything for one deck: store, controller, themed window, review. The default scope
    // is the whole discipline "bio", the one used by the card builders here. Calling it a second
    // time in a test needs the old window deleted first, because the controller is replaced.
    void open(FlashcardLibrary library, CardScope scope = CardScope{u"bio"_s, std::nullopt})
    {
        store = std::make_shared<ReviewStore>(makeRef<FlashcardLibrary>(std::move(library)));
        // The controller gets its time from the same fake clock as the review, so due dates and
        // waits move together when a test advances it.
        cards = std::make_unique<FlashcardController>(store, clock, [this] { return clock.now(); });
        // The load is waited for here, so the review is built on a controller that already has its
        // deck.
        test::syncWait(cards->load());
        window = new QWidget;
        setTirTheme(window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        // Created without a parent; adding it to the layout below makes the window its parent and
        // so its owner.
        review = new FlashcardReview(FlashcardReviewArgs{
            .controller = cards.get(),
            .scope = std::move(scope),
            .title = u"Biologia"_s,
            .readImage = [](QString id) -> QCoro::Task<QByteArray> {
                // Any id but "pic" fails as an unreadable picture would.
                if (id != u"pic"_s)
                    throw FormatError(u"Imagem indisponível."_s);
                // The same 400 by 200 that maskCard stores in its image record.
                co_return pngOf(400, 200);
            },
            .glass = false,
            .onGlass = [this](bool glass) { looks.append(glass); },
            .onClose = [this] { ++closes; },
            .onManage = {},
            .onAdd = {},
            .onEdit = [this](const FlashcardRef &c) { edits.append(c->id); },
            .clock = &clock,
        });
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(review);
        window->resize(1280, 800);
        window->show();
        // QApplication::focusWidget() gives a widget only while a window of the application is
        // active, and key() as well as the focus tests depend on it.
        QApplication::setActiveWindow(window);
        settle();
    }

    // Lets pending work finish without moving time. Handling one event can post others, such as a
    // rebuild followed by a layout, so the round is repeated.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            clock.advance(0);
            QApplication::processEvents();
            // processEvents() alone does not carry out deleteLater() here, outside a running event
            // loop. Without this line, replaced widgets would stay in the tree and findChild could
            // return an old one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    /** A key press where the keyboard focus is, as the user types it. */
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
    {
        QWidget *target = QApplication::focusWidget();
        // With no focus, or focus outside this window, the key goes to the review itself.
        if (!target || !window->isAncestorOf(target))
            target = review;
        // Only the press is sent, with no release. A QAbstractButton clicks when Space is
        // released, so tests that mean to press a focused button use QTest::keyClick instead.
        QKeyEvent press(QEvent::KeyPress, k, mods, QString(), repeat);
        QApplication::sendEvent(target, &press);
        settle();
    }
    // Gives the named widget, or null when it is absent or hidden, so comparing with nullptr means
    // "not on screen". Only the first widget of that name is looked at. Rebuilds replace widgets,
    // so tests call this again after a key rather than keep a pointer.
    template<class T = QWidget>
    T *find(const QString &name) const
    {
        T *w = window->findChild<T *>(name);
        return w && w->isVisibleTo(window) ? w : nullptr;
    }
    QString textOf(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : u"<none>"_s;
    }
    /** The shown question's text, or "mask n/k" for a picture card. */
    QString question() const
    {
        if (auto *front = find<FlashcardText>(u"card-review-front"_s))
            return front->shownText();
        // A picture card has no front text; the view's accessible name serves instead, a sentence
        // such as "Imagem com a parte 2 de 3 escondida".
        if (auto *view = find<OcclusionView>(u"card-review-occlusion"_s))
            return view->accessibleName();
        return u"<none>"_s;
    }
    QString shownId() const { return review->currentCard() ? review->currentCard()->id : u"<none>"_s; }

    // Sets the local time zone, so that clock times in the expected texts, such as 06:25, are the
    // same on every machine.
    test::SystemZone zone{"America/Sao_Paulo"};
    // Declared before the controller, hence destroyed after it: the controller and its time
    // function refer to this clock to the end.
    test::FakeClock clock;
    bool wasReduced = false;
    std::shared_ptr<ReviewStore> store;
    std::unique_ptr<FlashcardController> cards;
    // Deleted by TearDown or by the test itself, not by a smart pointer; the review is its child
    // and must not be deleted separately.
    QWidget *window = nullptr;
    FlashcardReview *review = nullptr;
    int closes = 0;
    QStringList edits;
    QList<bool> looks;
};

TEST(FlashcardReviewTexts, sayWhatIsLeftAndWhenTheNextStepComes)
{
    test::SystemZone zone{"America/Sao_Paulo"};
    const DateTime fiveAfterTwo = DateTime::local(2026, 3, 7, 14, 5);
    EXPECT_EQ(FlashcardReviewTexts::wait(std::nullopt), u"Nenhum card para estudar agora."_s);
    // The time is given in UTC and has to come out as the local 14:05, so the text must convert it
    // and not print the hours it receives.
    EXPECT_EQ(FlashcardReviewTexts::wait(fiveAfterTwo.toUtc()),
              u"Nenhum card agora. O próximo volta às 14:05."_s);
    EXPECT_EQ(FlashcardReviewTexts::comesBack(DateTime::local(2026, 3, 7, 8, 0)),
              u"O próximo card volta às 08:00."_s);
    EXPECT_EQ(FlashcardReviewTexts::comesBack(std::nullopt), u"Nada mais para hoje aqui."_s);
    // Zero has a sentence of its own, one is singular and two is plural.
    EXPECT_EQ(FlashcardReviewTexts::studied(0), u"Nenhum card para estudar agora."_s);
    EXPECT_EQ(FlashcardReviewTexts::studied(1), u"1 card estudado."_s);
    EXPECT_EQ(FlashcardReviewTexts::studied(2), u"2 cards estudados."_s);
}

// Walks one card of each kind through a whole session. The order is learning, then review, then
// new cards by creation time, and last the cards whose short steps come back. The clock stands
// still throughout, so the order comes from the queue's rules alone.
TEST_F(FlashcardReviewTest, aMixedDeckIsStudiedWithSpaceAndTheDigitsInQueueOrder)
{
    const DateTime now = clock.now();
    // The deck is listed out of study order on purpose. "rev" has been due for an hour and "learn"
    // for a minute, yet "learn" is asked first, so the phase counts before the time overdue.
    open(test::library(
        {},
        {withCreated(card(u"new"_s, u"bio"_s), 1), clozeCard(u"c2"_s, 2, 2), maskCard(u"m2"_s, 3),
         studied(card(u"rev"_s, u"bio"_s), CardPhase::review, now - Duration::fromHours(1), 3),
         studied(card(u"learn"_s, u"bio"_s), CardPhase::learning, now - Duration::fromMinutes(1))}));

    // The summary counts today's cards; 3 on the summary does nothing, Space starts.
    EXPECT_EQ(find(u"card-summary-new"_s)->accessibleName(), u"3 Novos"_s);
    EXPECT_EQ(find(u"card-summary-learning"_s)->accessibleName(), u"1 Aprendendo"_s);
    EXPECT_EQ(find(u"card-summary-review"_s)->accessibleName(), u"1 Revisar"_s);
    key(Qt::Key_3);
    EXPECT_FALSE(review->started());
    key(Qt::Key_Space);
    ASSERT_TRUE(review->started());

    // The learning card due first; a digit on the front side does nothing.
    EXPECT_EQ(shownId(), u"learn"_s);
    key(Qt::Key_3);
    EXPECT_EQ(shownId(), u"learn"_s);
    EXPECT_FALSE(review->showsBack());
    EXPECT_EQ(find(u"card-answer-good"_s), nullptr);
    key(Qt::Key_Space);
    ASSERT_TRUE(review->showsBack());
    ASSERT_NE(find<CardAnswerButton>(u"card-answer-again"_s), nullptr);
    EXPECT_EQ(find<CardAnswerButton>(u"card-answer-again"_s)->waitText(), u"2 min"_s);
    // The accessible name joins the label, the digit that triggers the button and the wait it
    // leads to.
    EXPECT_EQ(find<CardAnswerButton>(u"card-answer-good"_s)->accessibleName(), u"Bom, 3, volta em 1 dia"_s);
    EXPECT_EQ(find<FlashcardText>(u"card-review-back"_s)->shownText(), u"Verso learn"_s);
    key(Qt::Key_1); // again: back in 2 minutes, after the others

    // Then the review card, then the new cards oldest first.
    EXPECT_EQ(shownId(), u"rev"_s);
    // The keypad's Enter flips the card as Space does; the main Return key is tried on the picture
    // card below.
    key(Qt::Key_Enter);
    // A digit from the keypad carries a modifier, which must not stop it from rating.
    key(Qt::Key_4, Qt::KeypadModifier);
    EXPECT_EQ(shownId(), u"new"_s);
    key(Qt::Key_Space);
    key(Qt::Key_Space); // a second Space rates it good
    // Read from the controller's library, so this checks the stored answer and not only what the
    // screen shows.
    EXPECT_EQ(cards->cardById(u"new"_s)->answers.last().rating, CardRating::good);

    // The cloze card asks its own deletion and shows the other one plainly.
    EXPECT_EQ(shownId(), u"c2"_s);
    EXPECT_EQ(question(), u"Paris é a capital da [...]"_s);
    key(Qt::Key_Space);
    EXPECT_EQ(question(), u"Paris é a capital da [França]"_s);
    EXPECT_EQ(find(u"card-review-back"_s), nullptr) << "an empty back shows no divider and no text";
    // Rated hard, this card gets a short step of 8 minutes and so returns at the end of the
    // session.
    key(Qt::Key_2);

    // The picture card: mask 2 of three asked, then revealed; the others stay covered.
    EXPECT_EQ(shownId(), u"m2"_s);
    EXPECT_EQ(question(), u"Imagem com a parte 2 de 3 escondida"_s);
    // The asked mask and the covered ones have different object names, so the name tells which
    // state mask 2 and its neighbours are in.
    EXPECT_NE(find(u"occlusion-asked-2"_s), nullptr);
    EXPECT_NE(find(u"occlusion-cover-1"_s), nullptr);
    EXPECT_NE(find(u"occlusion-cover-3"_s), nullptr);
    key(Qt::Key_Return);
    EXPECT_EQ(question(), u"Imagem com a parte 2 de 3 revelada"_s);
    EXPECT_NE(find(u"occlusion-cover-3"_s), nullptr);
    EXPECT_EQ(find<FlashcardText>(u"card-review-back"_s)->shownText(), u"Mitocôndria"_s);
    key(Qt::Key_3);

    // The cards answered "again" (2 minutes) and "hard" (8 minutes) come back within their 20.
    EXPECT_EQ(shownId(), u"learn"_s);
    key(Qt::Key_Space);
    key(Qt::Key_3);
    EXPECT_EQ(shownId(), u"c2"_s);
    key(Qt::Key_Space);
    // The second Space rates good, which takes the last short step out of the queue.
    key(Qt::Key_Space);
    EXPECT_EQ(review->currentCard(), nullptr);
    // Answers are counted, not different cards: five first answers plus the second ones of "learn"
    // and "c2" make 7.
    EXPECT_EQ(textOf(u"card-review-studied"_s), u"7 cards estudados."_s);
    EXPECT_EQ(textOf(u"card-review-next"_s), u"Nada mais para hoje aqui."_s);
    // Answering replaces a card in the library and adds none, so the two repeats leave the size at
    // 5.
    EXPECT_EQ(cards->library()->cards.size(), 5);
    for (const FlashcardRef &c : cards->library()->cards)
        EXPECT_TRUE(c->memory) << c->id.toStdString() << " was answered and stored";
    // Escape only calls onClose; leaving the page is up to the owner, here a counter.
    key(Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
}

// Covers the way from a disabled start to an enabled one with no key pressed: only the clock's
// advance changes the summary.
TEST_F(FlashcardReviewTest, theWaitLineBecomesAnEnabledStartWhenTheLearningStepComesDue)
{
    // 06:00 local now; the only card comes back at 06:25, so it is served from 06:05.
    open(test::library(
        {},
        {studied(card(u"learn"_s, u"bio"_s), CardPhase::learning, clock.now() + Duration::fromMinutes(25))}));
    // The line names the time the card is due, 06:25, and not the earlier 06:05 from which it may
    // be started.
    EXPECT_EQ(textOf(u"card-summary-wait"_s), u"Nenhum card agora. O próximo volta às 06:25."_s);
    ASSERT_NE(find<QAbstractButton>(u"card-review-start"_s), nullptr);
    EXPECT_FALSE(find<QAbstractButton>(u"card-review-start"_s)->isEnabled());
    key(Qt::Key_Space);
    EXPECT_FALSE(review->started());

    // A learning card is served up to 20 minutes early, so one due in 25 minutes opens after 5.
    // This stops one millisecond short, at 299,999 ms, where the button must still be disabled.
    clock.advance(5 * 60'000 - 1);
    settle();
    EXPECT_FALSE(find<QAbstractButton>(u"card-review-start"_s)->isEnabled());
    // Two more milliseconds reach 300,001 ms, just past the mark.
    clock.advance(2);
    settle();
    EXPECT_TRUE(find<QAbstractButton>(u"card-review-start"_s)->isEnabled());
    EXPECT_EQ(find(u"card-summary-wait"_s), nullptr);
    key(Qt::Key_Space);
    EXPECT_EQ(shownId(), u"learn"_s);

    // Answered "hard" it comes back in 8 minutes: the closing panel turns into it by itself.
    key(Qt::Key_Space);
    key(Qt::Key_2);
    EXPECT_EQ(shownId(), u"learn"_s) << "within 20 minutes it is served at once";
}

// The last argument of the library builder is the number of new cards allowed per day, 1 in the
// first part and 0 in the second.
TEST_F(FlashcardReviewTest, theDailyLimitOfNewCardsEndsTheReview)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)},
                       1));
    // Two new cards exist, but the summary counts only what today's limit lets through.
    EXPECT_EQ(find(u"card-summary-new"_s)->accessibleName(), u"1 Novos"_s);
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    // Good sends the card to another day, so no learning step remains to keep the session going.
    key(Qt::Key_3);
    EXPECT_EQ(review->currentCard(), nullptr) << "the second new card waits for tomorrow";
    EXPECT_EQ(textOf(u"card-review-studied"_s), u"1 card estudado."_s);
    EXPECT_EQ(textOf(u"card-review-next"_s), u"Nada mais para hoje aqui."_s);

    // A place whose new cards are all used up today cannot start.
    delete window;
    window = nullptr;
    settle();
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1)}, 0));
    EXPECT_EQ(textOf(u"card-summary-wait"_s), u"Nenhum card para estudar agora."_s);
    EXPECT_FALSE(find<QAbstractButton>(u"card-review-start"_s)->isEnabled());
}

// An undo restores the study state of the card as it is now; it does not put back the whole card
// as it was at the answer, which would lose the edit and the flag made since.
TEST_F(FlashcardReviewTest, undoPutsTheScheduleBackAndKeepsLaterEditsOfTheCard)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)}));
    EXPECT_EQ(find(u"card-review-undo"_s), nullptr);
    // Three presses: start, show the answer, rate good.
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    key(Qt::Key_3);
    ASSERT_EQ(shownId(), u"b"_s);
    ASSERT_NE(find(u"card-review-undo"_s), nullptr);

    // The answered card is edited, flagged and moved meanwhile (the editor, the manager).
    const FlashcardRef answered = cards->cardById(u"a"_s);
    // The hint, back and images are passed through unchanged, so the front is the only thing
    // edited.
    ASSERT_TRUE(cards->editCard(u"a"_s, NoteDocument::plain(u"Frente nova"_s), answered->back,
                                answered->hint(), answered->images(), u"bio"_s, std::nullopt));
    ASSERT_TRUE(cards->setFlag(u"a"_s, CardFlag::important));
    // The review reacts to the library change before the undo, so the undo runs on top of the
    // edits.
    settle();

    key(Qt::Key_Z, Qt::ControlModifier);
    // Fetched again, because a change puts a new card object in the library; `answered` still
    // refers to the earlier one.
    const FlashcardRef undone = cards->cardById(u"a"_s);
    EXPECT_EQ(shownId(), u"a"_s);
    EXPECT_FALSE(review->showsBack());
    // A card without memory has never been studied, which is how a new card is told apart.
    EXPECT_FALSE(undone->memory) << "new again";
    EXPECT_TRUE(undone->answers.isEmpty());
    EXPECT_EQ(undone->front->plainText(), u"Frente nova"_s) << "the edit stays";
    EXPECT_EQ(undone->flag(), CardFlag::important) << "the flag stays";
    EXPECT_EQ(question(), u"Frente nova"_s);
    // The single answer has been taken back, so there is nothing left to undo and the button goes
    // away.
    EXPECT_EQ(find(u"card-review-undo"_s), nullptr);
}

TEST_F(FlashcardReviewTest, undoSkipsAnswersOfDeletedCardsAndNeverBringsThemBack)
{
    open(test::library({},
                       {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2),
                        withCreated(card(u"c"_s, u"bio"_s), 3)}));
    key(Qt::Key_Space);
    // Answers "a" and "b", leaving "c" on screen and two entries to undo.
    for (int i = 0; i < 2; ++i) {
        key(Qt::Key_Space);
        key(Qt::Key_3);
    }
    ASSERT_EQ(shownId(), u"c"_s);
    (void)cards->deleteCard(u"b"_s);
    settle();
    // Deleting "b" removes its entry at once, so the depth falls from 2 to 1 before any undo is
    // asked for.
    EXPECT_EQ(review->undoDepth(), 1);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shownId(), u"a"_s);
    EXPECT_EQ(cards->cardById(u"b"_s), nullptr);
    EXPECT_EQ(cards->library()->cards.size(), 2);
    // Two answers less the one undone. The answer given to "b" still counts although the card is
    // gone.
    EXPECT_EQ(review->answeredCount(), 1);

    // The shown card deleted: the next one; none left: the closing panel without an answer.
    (void)cards->deleteCard(u"a"_s);
    settle();
    EXPECT_EQ(shownId(), u"c"_s);
    (void)cards->deleteCard(u"c"_s);
    settle();
    EXPECT_EQ(review->currentCard(), nullptr);
    // Moving on because a card was deleted is not an answer, so the count stays where it was.
    EXPECT_EQ(review->answeredCount(), 1);
}

// Two rules about a restore: an undo refused while one runs must keep its entry, and entries made
// before a backup was applied must not change the cards that came with it.
TEST_F(FlashcardReviewTest, anUndoRefusedWhileARestoreRunsKeepsItsAnswersAndARestoredLibraryIsNotUndone)
{
    open(test::library({},
                       {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2),
                        withCreated(card(u"c"_s, u"bio"_s), 3)}));
    key(Qt::Key_Space);
    for (int i = 0; i < 2; ++i) {
        key(Qt::Key_Space);
        key(Qt::Key_3);
    }
    ASSERT_EQ(review->undoDepth(), 2);

    // While a restore runs every edit is refused: the answers stay to be undone afterwards.
    cards->setRestoring(true);
    key(Qt::Key_Z, Qt::ControlModifier);
    cards->setRestoring(false);
    // Still 2: the entry may be dropped only once the controller has accepted the change.
    EXPECT_EQ(review->undoDepth(), 2);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shownId(), u"b"_s);
    EXPECT_FALSE(cards->cardById(u"b"_s)->memory);
    ASSERT_EQ(review->undoDepth(), 1);

    // A restored library replaces the one answered in: its schedules are not undone into.
    const FlashcardRef restoredA =
        studied(card(u"a"_s, u"bio"_s), CardPhase::review, clock.now() + Duration::fromHours(72), 3);
    // The flag is set around applyBackup as it is in a restore, and cleared before the key press,
    // so a refusal due to a running restore cannot be what protects "a".
    cards->setRestoring(true);
    test::syncWait(cards->applyBackup(
        makeRef<FlashcardLibrary>(test::library({}, {restoredA, withCreated(card(u"b"_s, u"bio"_s), 2)}))));
    cards->setRestoring(false);
    settle();
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(cards->cardById(u"a"_s)->memory) << "the restored schedule stays";
    // "a" was new before its first answer, so an undo here would have wiped the restored due date,
    // 72 hours ahead.
    EXPECT_EQ(cards->cardById(u"a"_s)->memory->due, restoredA->memory->due);
    EXPECT_EQ(review->undoDepth(), 0);
}

TEST_F(FlashcardReviewTest, onlyTheLastFiftyAnswersAreUndoneOnePerKeyPress)
{
    QList<FlashcardRef> deck;
    // The ids run from "n00" to "n50", padded to two digits, and the creation minute follows the
    // same number, so the cards are asked in id order.
    for (int i = 0; i < 51; ++i)
        deck.append(withCreated(card(u"n%1"_s.arg(i, 2, 10, QChar(u'0')), u"bio"_s), i));
    open(test::library({}, deck));
    key(Qt::Key_Space);
    for (int i = 0; i < 51; ++i) {
        key(Qt::Key_Space);
        key(Qt::Key_3);
    }
    ASSERT_EQ(review->currentCard(), nullptr);
    // The 51 answers exceed the limit by one, and the oldest, that of "n00", is dropped.
    EXPECT_EQ(review->undoDepth(), 50);

    // Holding the keys: the repeats are swallowed.
    key(Qt::Key_Z, Qt::ControlModifier);
    // The last argument marks the press as an auto-repeat. One real press and two repeats take the
    // depth from 50 to 49 only.
    key(Qt::Key_Z, Qt::ControlModifier, true);
    key(Qt::Key_Z, Qt::ControlModifier, true);
    EXPECT_EQ(review->undoDepth(), 49);
    EXPECT_EQ(shownId(), u"n50"_s);
    // One press more than the 49 entries left; the last finds nothing to undo and must change
    // nothing.
    for (int i = 0; i < 50; ++i)
        key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(review->undoDepth(), 0);
    EXPECT_EQ(shownId(), u"n01"_s);
    EXPECT_TRUE(cards->cardById(u"n00"_s)->memory) << "the 51st answer back stays";
    EXPECT_FALSE(cards->cardById(u"n01"_s)->memory);
}

// A library change to the shown card has two outcomes. If the card still belongs to today it is
// redrawn on the same side; if not, the next card is asked from its front.
TEST_F(FlashcardReviewTest, anEditShowsAtOnceAndAMoveOutOfTodayGoesOnToTheNextCard)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)}));
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    const FlashcardRef a = cards->cardById(u"a"_s);
    // Only the back changes, and it is the side on screen, so the new text must appear without
    // another flip.
    ASSERT_TRUE(cards->editCard(u"a"_s, a->front, NoteDocument::plain(u"Verso novo"_s), a->hint(),
                                a->images(), u"bio"_s, std::nullopt));
    settle();
    EXPECT_EQ(shownId(), u"a"_s);
    EXPECT_TRUE(review->showsBack());
    EXPECT_EQ(find<FlashcardText>(u"card-review-back"_s)->shownText(), u"Verso novo"_s);

    (void)cards->setReviewDate(u"a"_s, clock.now().addDays(1));
    settle();
    EXPECT_EQ(shownId(), u"b"_s);
    EXPECT_FALSE(review->showsBack());
}

// Follows one hint through show, hide, show again and flip. Each change rebuilds the card face, so
// the button is looked up anew after each settle, and the keyboard focus has to be carried over to
// the new button.
TEST_F(FlashcardReviewTest, theHintShowsOnlyOnAPressAndStaysAfterTheFlip)
{
    Flashcard hinted = *card(u"h"_s, u"bio"_s);
    hinted.setHint(NoteDocument::plain(u"Pense na célula"_s));
    open(test::library({}, {makeRef<Flashcard>(hinted), withCreated(card(u"plain"_s, u"bio"_s), 5)}));
    key(Qt::Key_Space);
    auto *hint = find<QAbstractButton>(u"card-review-hint"_s);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->accessibleName(), u"Mostrar dica"_s);
    EXPECT_EQ(find(u"card-review-hint-text"_s), nullptr);
    auto *galaxy = find<HintGalaxy>(u"hint-galaxy"_s);
    ASSERT_NE(galaxy, nullptr);
    EXPECT_FALSE(galaxy->on());
    EXPECT_EQ(galaxy->sizeHint(), QSize(38, 28)) << "28 high";
    EXPECT_GE(hint->width(), 38) << "the button holds the whole galaxy";
    EXPECT_GE(hint->height(), 28);
    // Focus given as if by Tab marks the button as used from the keyboard, which is the case where
    // the focus must survive the rebuild.
    hint->setFocus(Qt::TabFocusReason);
    // Sends press and release to the button itself; key() sends no release and would not click it.
    QTest::keyClick(hint, Qt::Key_Space);
    settle();
    EXPECT_EQ(find<FlashcardText>(u"card-review-hint-text"_s)->shownText(), u"Pense na célula"_s);
    EXPECT_EQ(find(u"card-review-hint"_s)->accessibleName(), u"Esconder dica"_s);
    EXPECT_TRUE(find<HintGalaxy>(u"hint-galaxy"_s)->on());
    EXPECT_EQ(find<HintGalaxy>(u"hint-galaxy"_s)->shown(), 1) << "reduced motion: lit at once";
    EXPECT_EQ(QApplication::focusWidget(), find(u"card-review-hint"_s)) << "the keyboard stays on the hint";
    // Stops the test here if nothing has the focus, since the next line dereferences it.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    settle();
    EXPECT_EQ(find(u"card-review-hint-text"_s), nullptr) << "Space on the hint hides it again";
    EXPECT_FALSE(find<HintGalaxy>(u"hint-galaxy"_s)->on());
    EXPECT_EQ(QApplication::focusWidget(), find(u"card-review-hint"_s));
    find<QAbstractButton>(u"card-review-hint"_s)->click();
    settle();
    review->flip();
    settle();
    EXPECT_NE(find(u"card-review-hint-text"_s), nullptr) << "kept over the flip";
    // Called directly rather than by a digit, so this part does not depend on where the focus was
    // left.
    review->answer(CardRating::good);
    settle();
    EXPECT_EQ(shownId(), u"plain"_s);
    EXPECT_EQ(find(u"card-review-hint"_s), nullptr) << "a card without hint has no hint button";
}

// A click on the hint leaves the keys where they were: Space then shows the answer, as it does
// before the click, and no focus ring is left on the button. Only a hint pressed from the keyboard
// keeps the keyboard on the rebuilt button.
TEST_F(FlashcardReviewTest, aClickOnTheHintLeavesSpaceToShowTheAnswer)
{
    Flashcard hinted = *card(u"h"_s, u"bio"_s);
    hinted.setHint(NoteDocument::plain(u"Pense na célula"_s));
    open(test::library({}, {makeRef<Flashcard>(hinted)}));
    key(Qt::Key_Space);
    auto *hint = find<QAbstractButton>(u"card-review-hint"_s);
    ASSERT_NE(hint, nullptr);
    // A real mouse press, unlike click(), takes part in Qt's focus handling, and that is what this
    // test is about.
    QTest::mouseClick(hint, Qt::LeftButton);
    settle();
    ASSERT_NE(find(u"card-review-hint-text"_s), nullptr);
    EXPECT_NE(QApplication::focusWidget(), find(u"card-review-hint"_s)) << "a click takes no focus";
    // key() sends Space to whatever has the focus, so this fails if the click had moved the focus
    // to the hint button.
    key(Qt::Key_Space);
    EXPECT_TRUE(review->showsBack()) << "Space shows the answer after a click on the hint";
    EXPECT_NE(find(u"card-review-hint-text"_s), nullptr);
}

// The press and the flip build the face again: the new galaxy goes on with the fade where the
// old one left it, instead of jumping to its end.
TEST_F(FlashcardReviewTest, theHintGalaxyFadesOnAcrossTheFacesBuiltByThePressAndTheFlip)
{
    Flashcard hinted = *card(u"h"_s, u"bio"_s);
    hinted.setHint(NoteDocument::plain(u"Pense na célula"_s));
    open(test::library({}, {makeRef<Flashcard>(hinted)}));
    key(Qt::Key_Space);
    // Turned on only after the session has started, so the hint's fade runs. TearDown puts the
    // global setting back.
    setReducedMotion(false);
    // Lives on the stack while the window is given a pointer to it, so the window has to be
    // deleted before this function ends.
    AmbientBeat beat(clock);
    AmbientBeat::provide(window, &beat);
    find<QAbstractButton>(u"card-review-hint"_s)->click();
    settle();
    // The click rebuilt the face, so this is a new galaxy and not the one that was pressed.
    auto *galaxy = find<HintGalaxy>(u"hint-galaxy"_s);
    ASSERT_NE(galaxy, nullptr);
    EXPECT_TRUE(galaxy->on());
    EXPECT_EQ(galaxy->shown(), 0) << "the fade starts from the dim picture";
    EXPECT_TRUE(galaxy->fading());
    // The fade lasts 320 ms, so 165 ms should bring it to about 0.516.
    clock.advance(165);
    const qreal halfway = find<HintGalaxy>(u"hint-galaxy"_s)->value();
    EXPECT_NEAR(halfway, 165.0 / 320, 0.01);

    review->flip();
    settle();
    // The flip replaces the galaxy again; the old pointer is not to be used. No time passes in
    // between, so the new one must start at the same value.
    galaxy = find<HintGalaxy>(u"hint-galaxy"_s);
    ASSERT_NE(galaxy, nullptr);
    EXPECT_NEAR(galaxy->value(), halfway, 0.01) << "the flip keeps the fade where it was";
    EXPECT_TRUE(galaxy->fading());
    // 165 + 330 = 495 ms is well past the 320 ms of the fade.
    clock.advance(330);
    EXPECT_EQ(galaxy->shown(), 1);
    EXPECT_FALSE(galaxy->fading());
    // With no fade left to drive, the beat stops instead of ticking on.
    EXPECT_FALSE(beat.isRunning());
    delete window; // before the beat it was given
    window = nullptr;
}

TEST(CardAnswerButton, speaksItsLabelDigitAndWaitAndGrowsWithTheTextScale)
{
    // Without a wait the name ends after the digit, with no empty "volta em" part.
    const CardAnswerButton bare(CardRating::again, std::nullopt);
    EXPECT_EQ(bare.accessibleName(), u"De novo, 1"_s);
    EXPECT_TRUE(bare.waitText().isEmpty());
    const CardAnswerButton easy(CardRating::easy, Duration::fromDays(4));
    EXPECT_EQ(easy.accessibleName(), u"Fácil, 4, volta em 4 dias"_s);
    EXPECT_EQ(easy.objectName(), u"card-answer-easy"_s);
    EXPECT_EQ(answerFrameOf(CardRating::good), u"assets/flashcards/answer-good.png"_s);
    const CardAnswerButton doubled(CardRating::hard, std::nullopt, 2);
    EXPECT_EQ(bare.sizeHint(), QSize(168, 79));
    // The width doubles exactly, but 157 is one less than twice 79: the height is not obtained by
    // doubling the rounded one.
    EXPECT_EQ(doubled.sizeHint(), QSize(336, 157));
}

// The answer buttons' frames are read from the asset folder in use, again when it changes: a
// button drawn while the folder lacked them leaves no frameless buttons behind.
TEST(CardAnswerButton, drawsTheFramesOfTheAssetFolderInUse)
{
    const QString root = AssetBundle::root();
    // Runs on every way out of the test, a failed ASSERT included. The asset root is global, so
    // leaving it on the temporary folder would affect later tests.
    const auto restore = qScopeGuard([root] { AssetBundle::setRoot(root); });
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    // Builds a fresh button for each picture, so a difference can come only from the asset folder.
    // grab() renders the widget without showing it.
    const auto drawn = [] {
        CardAnswerButton button(CardRating::good, std::nullopt);
        button.resize(button.sizeHint());
        return button.grab().toImage();
    };
    AssetBundle::setRoot(empty.path());
    const QImage bare = drawn();
    AssetBundle::setRoot(test::builtAssetFolder());
    const QImage framed = drawn();
    EXPECT_NE(framed, bare) << "the shipped frame is drawn";
    // Going back must give the bare picture again; a frame kept from the shipped folder would show
    // here.
    AssetBundle::setRoot(empty.path());
    EXPECT_EQ(drawn(), bare);
}

TEST(FlashcardText, scalesTextAndFormulasButNotImagesAndCentresLeftParagraphs)
{
    NoteStyle big;
    big.fontSize = 24;
    NoteStyle right;
    right.align = NoteAlign::right;
    // The newlines split this into three paragraphs: 0 is the large text, 1 the image and 2 the
    // right-aligned text. The checks below use these numbers.
    const NoteDocumentRef document = NoteDocument::make(
        {NoteRun(u"Grande\n"_s, big), NoteRun::ofImage(u"pic"_s), NoteRun(u"\nDireita"_s, right)});
    EXPECT_EQ(scaledCardText(document, 16), document) << "the note's own size is kept as is";
    const NoteDocumentRef scaled = scaledCardText(document, 28);
    // Sizes grow by the ratio of the card's size to the base of 16: 24 * 28 / 16 = 42.
    EXPECT_DOUBLE_EQ(scaled->runs()[0].style().fontSize, 42);
    EXPECT_TRUE(scaled->runs()[1].isImage());

    Flashcard c = *card(u"x"_s, u"bio"_s);
    const QList<NoteImageRef> records{makeRef<NoteImage>(NoteImage::placed(u"pic"_s, u"a.png"_s, 800, 400))};
    FlashcardText text(document, 28, Qt::AlignHCenter, records, nullptr);
    text.resize(300, 200);
    text.show(); // the width is taken when it is laid out
    EXPECT_EQ(text.shownSizeAt(0), 42);
    EXPECT_EQ(text.paragraphAlignment(0), Qt::AlignHCenter);
    // Only paragraphs left at the default alignment are centred; one set to the right keeps it.
    EXPECT_EQ(text.paragraphAlignment(2), Qt::AlignRight);
    // The width is cut to the 300 of the widget and the height follows the 800 by 400 shape,
    // giving 150.
    EXPECT_EQ(text.imageSize(u"pic"_s), QSizeF(300, 150)) << "narrower than its 480 stored width";

    // No record is passed for this id, so the text has to show a placeholder in place of the
    // picture.
    FlashcardText missing(NoteDocument::make({NoteRun::ofImage(u"gone"_s)}), 16, Qt::AlignHCenter, {},
                          nullptr);
    EXPECT_EQ(missing.shownText(), u"[Imagem indisponível]"_s);
}

TEST(CardImageSizes, keepTheLimitsOfTheStoredWidth)
{
    const NoteImage wide = NoteImage::placed(u"w"_s, u"w.png"_s, 800, 400);
    const NoteImage tall = NoteImage::placed(u"t"_s, u"t.png"_s, 400, 1600);
    // The limit of 1000 applies: at that width the picture is 500 high, still under 640.
    EXPECT_EQ(cardImageMaximum(wide, 2000), 1000);
    // The picture is four times as high as wide, so a height of 640 leaves a width of 640 / 4 =
    // 160.
    EXPECT_EQ(cardImageMaximum(tall, 2000), 160) << "640 high at most";
    EXPECT_EQ(cardImageClamp(500, cardImageMaximum(wide, 300)), 300);
    // Where the room is narrower than the usual minimum of 120, the room wins and the picture
    // takes 100.
    EXPECT_EQ(cardImageClamp(500, cardImageMaximum(wide, 100)), 100);
    // A stored width of 50 is raised to the minimum of 120, as there is plenty of room.
    EXPECT_EQ(cardImageClamp(50, cardImageMaximum(wide, 2000)), 120);

    // The width limits here: 800 across gives 400 high, under the 460 allowed.
    EXPECT_EQ(occlusionPictureSize(800, NoteImage::placed(u"p"_s, u"p.png"_s, 1600, 800), 460),
              QSizeF(800, 400));
    // At 1200 wide the picture would be 600 high, so the height of 460 limits it and the width
    // becomes 920.
    EXPECT_EQ(occlusionPictureSize(1200, NoteImage::placed(u"p"_s, u"p.png"_s, 1600, 800), 460),
              QSizeF(920, 460));
    // A picture smaller than the room keeps its own size; it is never enlarged.
    EXPECT_EQ(occlusionPictureSize(2000, NoteImage::placed(u"p"_s, u"p.png"_s, 300, 200), 460),
              QSizeF(300, 200));
}

// The menu acts on whichever card is on screen at the moment of the click: first "a", then after
// its deletion "b", and nothing on the closing panel.
TEST_F(FlashcardReviewTest, manageRunsTheCardActionsOnTheShownCard)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)}));
    // Gives the window a place for notices, so that the message raised by an action can be read
    // back.
    auto *host = new TirNoticeHost(window, clock);
    key(Qt::Key_Space);
    ASSERT_EQ(shownId(), u"a"_s);
    // Opens the menu, triggers the entry by its object name and lets the review settle. An ASSERT
    // inside a lambda leaves only the lambda, so the checks after a pick still run if one fails.
    const auto pick = [&](const QString &value) {
        auto *manage = find<QAbstractButton>(u"card-review-manage"_s);
        ASSERT_NE(manage, nullptr);
        ASSERT_TRUE(manage->isEnabled());
        manage->click();
        // The menu is a popup window of its own, so it is searched for directly and asked for its
        // own visibility.
        auto *menu = review->findChild<QMenu *>(u"card-review-manage-menu"_s);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(menu->isVisible());
        QAction *action = menu->findChild<QAction *>(u"card-manage-"_s + value);
        ASSERT_NE(action, nullptr) << value.toStdString();
        action->trigger();
        // Triggering an action from code does not close the menu as a click would, so it is closed
        // here before the next pick.
        menu->close();
        settle();
    };

    pick(u"flag-critical"_s);
    EXPECT_EQ(cards->cardById(u"a"_s)->flag(), CardFlag::critical);
    EXPECT_EQ(shownId(), u"a"_s) << "a flag keeps the card on screen";
    EXPECT_NE(find(u"card-review-flag"_s), nullptr);
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), u"Marcado: "_s + flagLabel(CardFlag::critical) + u"."_s);

    pick(u"delete"_s);
    EXPECT_EQ(cards->cardById(u"a"_s), nullptr);
    EXPECT_EQ(shownId(), u"b"_s);

    // The closing panel has no card to act on.
    key(Qt::Key_Space);
    key(Qt::Key_3);
    ASSERT_EQ(shownId(), u"<none>"_s);
    EXPECT_FALSE(find<QAbstractButton>(u"card-review-manage"_s)->isEnabled());
}

// The review may take the keyboard back after its own rebuild only if it had it before. The
// changes here come from elsewhere, once with the review visible and once with it hidden.
TEST_F(FlashcardReviewTest, aLibraryChangeLeavesTheKeyboardFocusWhereItIs)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)}));
    key(Qt::Key_Space);
    // Any other control in the same window will do; it takes the focus from the review.
    auto *elsewhere = new QLineEdit(window);
    window->layout()->addWidget(elsewhere);
    elsewhere->setFocus();
    settle();
    ASSERT_EQ(QApplication::focusWidget(), elsewhere);

    (void)cards->setFlag(u"b"_s, CardFlag::important);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), elsewhere) << "a change made elsewhere";

    // Covered by another panel, the review does not take the keys either.
    review->hide();
    (void)cards->setFlag(u"a"_s, CardFlag::important);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), elsewhere) << "while covered";

    // Shown again it takes them back, and keeps them across its own rebuilds.
    review->show();
    settle();
    key(Qt::Key_Space);
    key(Qt::Key_3);
    // The keys go to the focused widget. Had the line edit kept the focus, Space and 3 would have
    // been typed into it and no answer counted.
    EXPECT_EQ(review->answeredCount(), 1);
    QWidget *focused = QApplication::focusWidget();
    // Either the review or one of its controls may hold the focus; what matters is that the
    // rebuild did not lose it.
    EXPECT_TRUE(focused == review || review->isAncestorOf(focused));
}

TEST_F(FlashcardReviewTest, aKeyAnsweredWhileARatingButtonHasTheFocusLeavesSpaceToTheNextCard)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)}));
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    // Puts the focus on a button that the answer is about to destroy, which makes Qt move the
    // focus somewhere else.
    find(u"card-answer-good"_s)->setFocus();
    settle();
    // The key goes to the button first. It has no use for a digit, so the press passes up to the
    // review, which rates the card.
    key(Qt::Key_3);
    ASSERT_EQ(shownId(), u"b"_s);
    key(Qt::Key_Space);
    EXPECT_TRUE(review->showsBack()) << "Space shows the answer, it does not press another control";
    // Still one answer: the Space did not fall on a rating or undo button.
    EXPECT_EQ(review->undoDepth(), 1);
}

// A refusal must leave the card as it was, on its answer side and uncounted, so that the same
// digit works once the restore is over.
TEST_F(FlashcardReviewTest, anAnswerRefusedDuringARestoreSaysSoAndKeepsTheAnswerSide)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1)}));
    auto *host = new TirNoticeHost(window, clock);
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    cards->setRestoring(true);
    key(Qt::Key_3);
    cards->setRestoring(false);
    ASSERT_NE(host->current(), nullptr);
    EXPECT_EQ(host->current()->message(), kAnswerWhileRestoring);
    EXPECT_TRUE(review->showsBack());
    EXPECT_EQ(review->answeredCount(), 0);
    key(Qt::Key_3);
    EXPECT_EQ(review->answeredCount(), 1);
}

TEST_F(FlashcardReviewTest, theSummaryAndTheCardStandOnTheFieldWithoutABoxBehindThemAndTheSummaryIsCentred)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1)}));
    // The scrolled page of a screen: it must let the field show through, not paint the window's
    // background over it.
    const auto pageOf = [](QWidget *inside) -> QWidget * {
        // Climbs from the widget to the nearest scroll area and returns the page inside it, or
        // null when the widget is not in one.
        for (QWidget *w = inside; w; w = w->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(w))
                return scroll->widget();
        }
        return nullptr;
    };
    QWidget *summary = find(u"card-review-summary"_s);
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(pageOf(summary), nullptr);
    // QScrollArea::setWidget() switches this property on for its page, so it has to be switched
    // off after that call or the page covers the field.
    EXPECT_FALSE(pageOf(summary)->autoFillBackground()) << "the summary's page paints a box";
    // One width well above the summary's 560 and one closer to it. The same summary pointer is
    // used for both, so a resize must not rebuild the summary.
    for (const int width : {1280, 900}) {
        window->resize(width, 800);
        settle();
        QWidget *page = pageOf(summary);
        const int pageMiddle = page->mapTo(window, page->rect().center()).x();
        const int cardMiddle = summary->mapTo(window, summary->rect().center()).x();
        EXPECT_EQ(summary->width(), 560) << width;
        // One pixel of slack, because the middle of an even width is rounded.
        EXPECT_NEAR(cardMiddle, pageMiddle, 1) << width << ": the summary stands centred";
    }

    key(Qt::Key_Space);
    ASSERT_TRUE(review->started());
    QWidget *front = find(u"card-review-front"_s);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(pageOf(front), nullptr);
    EXPECT_FALSE(pageOf(front)->autoFillBackground()) << "the card face's page paints a box";
}

TEST_F(FlashcardReviewTest, theHeadingsActionsGoUnderTheTitleWhenNarrowAndEveryControlStaysInside)
{
    open(test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)}));
    (void)cards->setFlag(u"b"_s, CardFlag::veryImportant);
    // Rates "a" and flips "b", which was flagged above. That puts the undo button, the flag and
    // the rating buttons on screen together, the fullest the heading gets in this test.
    key(Qt::Key_Space);
    key(Qt::Key_Space);
    key(Qt::Key_3);
    key(Qt::Key_Space);
    ASSERT_TRUE(review->showsBack());
    ASSERT_EQ(shownId(), u"b"_s);
    const QStringList heading{u"card-review-close"_s,       u"card-review-title"_s, u"card-review-panel"_s,
                              u"card-review-add"_s,         u"card-review-edit"_s,  u"card-review-manage"_s,
                              u"card-review-flag"_s,        u"card-review-undo"_s,  u"card-review-counts"_s,
                              u"card-review-field-switch"_s};
    const QStringList actions{u"card-review-panel"_s, u"card-review-add"_s, u"card-review-edit"_s,
                              u"card-review-manage"_s};
    QStringList ratings;
    for (const CardRating rating : kCardRatings)
        ratings.append(u"card-answer-"_s + nameOf(rating));
    // Gives a control's rectangle in window coordinates, so controls with different parents can be
    // compared. A hidden one gives an empty rectangle, which the loop reports as not shown.
    const auto rectOf = [this](const QString &name) {
        QWidget *w = find(name);
        return w ? QRect(w->mapTo(window, QPoint(0, 0)), w->size()) : QRect();
    };
    // Wide, the actions stand on the title's line; narrow, on a line of their own under it; and
    // back again.
    const struct {
        int width;
        // Says which of the two layouts is expected at this width. The closing 1280 repeats the
        // first entry to check that the narrow layout is left again.
        bool actionsUnderTheTitle;
    } widths[] = {{1280, false}, {700, true}, {560, true}, {1280, false}};
    for (const auto &[width, under] : widths) {
        window->resize(width, 800);
        settle();
        const QRect inside(review->mapTo(window, QPoint(0, 0)), review->size());
        // A window cannot shrink below the minimum its layout asks for. If a heading row needed
        // more than the width set, the review would stay wider and fail here.
        ASSERT_LE(review->width(), width) << width;
        for (const QString &name : heading + ratings) {
            const QRect r = rectOf(name);
            ASSERT_FALSE(r.isEmpty()) << width << ": " << name.toStdString() << " is not shown";
            EXPECT_TRUE(inside.contains(r))
                << width << ": " << name.toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
                << "x" << r.height() << " runs out of the review, " << inside.width() << " wide";
        }
        for (qsizetype i = 0; i < heading.size(); ++i) {
            // Starting after `i` compares each pair once and no control with itself.
            for (qsizetype j = i + 1; j < heading.size(); ++j)
                EXPECT_FALSE(rectOf(heading[i]).intersects(rectOf(heading[j])))
                    << width << ": " << heading[i].toStdString() << " overlaps " << heading[j].toStdString();
        }
        const QRect title = rectOf(u"card-review-title"_s);
        for (const QString &name : actions) {
            const QRect action = rectOf(name);
            if (under)
                EXPECT_GT(action.top(), title.bottom()) << width << ": " << name.toStdString();
            else
                EXPECT_LT(action.top(), title.bottom()) << width << ": " << name.toStdString();
        }
        // The card face keeps the room below the heading.
        EXPECT_GT(rectOf(u"card-review-back"_s).top(), rectOf(u"card-review-manage"_s).bottom()) << width;
    }
}

// --- reached from the page

class FlashcardsPageReviewTest : public test::ControllerTest {
protected:
    // The state holds one discipline, "bio", the id that the cards in these tests belong to.
    FlashcardsPageReviewTest()
        : ControllerTest(makeRef<StudyState>(
            StudyState::Fields{.disciplines = {test::discipline(u"bio"_s, u"Biologia"_s, 0xFF73D2EA)}}))
    {
    }
    // The page goes first, since it uses the controller and the cards, and its delayed deletions
    // are carried out next. The shared controller then lets go of the cards before the member that
    // owns them is destroyed.
    void TearDown() override
    {
        delete page;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        controller().setFlashcards(nullptr);
    }

    std::unique_ptr<FlashcardController> cards;
    FlashcardsPage *page = nullptr;
};

TEST_F(FlashcardsPageReviewTest, studyingAPlaceOpensItsReviewAndTheLookChoiceIsStored)
{
    auto store =
        std::make_shared<ReviewStore>(makeRef<FlashcardLibrary>(test::library({}, {card(u"a"_s, u"bio"_s)})));
    cards = std::make_unique<FlashcardController>(store, clock, [this] { return clock.now(); });
    test::syncWait(cards->load());
    // Set before the page's arguments are made, as these are built from the controller.
    controller().setFlashcards(cards.get());
    page = new FlashcardsPage(flashcardsPageArgs(controller(), &clock));
    page->resize(1280, 800);
    page->show();
    page->study(CardScope{u"bio"_s, std::nullopt});
    QApplication::processEvents();
    auto *review = dynamic_cast<FlashcardReview *>(page->findChild<QWidget *>(u"card-review"_s));
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(review->isVisibleTo(page));
    review->start();
    ASSERT_EQ(review->currentCard()->id, u"a"_s);
    // The stored choice is read first, so the test holds whichever look is the default.
    const bool before = state().preferences().cardsGlass;
    auto *look = page->findChild<QAbstractButton *>(u"card-review-field-switch"_s);
    ASSERT_NE(look, nullptr);
    look->click();
    // The click has to reach both places: the stored preference here and the open review in the
    // next check.
    EXPECT_EQ(state().preferences().cardsGlass, !before);
    EXPECT_EQ(review->glass(), !before);
    // The app hands the page a card manager and the card editor: the review offers both, and a
    // new card opens the editor over it in the studied place.
    EXPECT_TRUE(page->findChild<QAbstractButton *>(u"card-review-panel"_s)->isEnabled());
    auto *add = page->findChild<QAbstractButton *>(u"card-review-add"_s);
    ASSERT_TRUE(add->isEnabled());
    add->click();
    QApplication::processEvents();
    ASSERT_TRUE(page->editing().has_value());
    // The extra parentheses keep the comma inside the braces from being read as another macro
    // argument.
    EXPECT_EQ(page->editing()->place, (CardScope{u"bio"_s, std::nullopt}));
    auto *editor = page->findChild<QWidget *>(u"card-editor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisibleTo(page));
    // The editor takes the review's place on screen, but the review still exists and can be asked
    // about its visibility.
    EXPECT_FALSE(review->isVisibleTo(page));
}

TEST_F(FlashcardsPageReviewTest, theUsersTextScaleReachesTheRatingButtonsAndAnEditorOverTheReviewKeepsTheKeys)
{
    auto store = std::make_shared<ReviewStore>(makeRef<FlashcardLibrary>(
        test::library({}, {withCreated(card(u"a"_s, u"bio"_s), 1), withCreated(card(u"b"_s, u"bio"_s), 2)})));
    cards = std::make_unique<FlashcardController>(store, clock, [this] { return clock.now(); });
    test::syncWait(cards->load());
    controller().setFlashcards(cards.get());
    // The last argument is the user's text scale, 2 here; it has to pass through the page and the
    // review down to the rating buttons.
    page = new FlashcardsPage(flashcardsPageArgs(controller(), &clock, nullptr, 2));
    page->resize(1280, 800);
    page->show();
    QApplication::setActiveWindow(page);
    page->study(CardScope{u"bio"_s, std::nullopt});
    QApplication::processEvents();
    auto *review = dynamic_cast<FlashcardReview *>(page->findChild<QWidget *>(u"card-review"_s));
    ASSERT_NE(review, nullptr);
    review->start();
    review->flip();
    auto *good = page->findChild<QAbstractButton *>(u"card-answer-good"_s);
    ASSERT_NE(good, nullptr);
    // The size a CardAnswerButton built directly with scale 2 gives, against 168 by 79 at scale 1.
    EXPECT_EQ(good->sizeHint(), QSize(336, 157));

    // The editor over the review keeps the keyboard while the library changes under it.
    page->findChild<QAbstractButton *>(u"card-review-edit"_s)->click();
    QApplication::processEvents();
    auto *editor = page->findChild<QWidget *>(u"card-editor"_s);
    ASSERT_NE(editor, nullptr);
    // A field added inside the editor, so the test does not depend on which control the editor
    // focuses by itself.
    auto *typing = new QLineEdit(editor);
    typing->show();
    typing->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), typing);
    (void)cards->setFlag(u"b"_s, CardFlag::important);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), typing);
}

TEST_F(FlashcardsPageReviewTest, aReviewNarrowedAfterAWideLayoutFollowsThePagesWidthAndBack)
{
    auto store =
        std::make_shared<ReviewStore>(makeRef<FlashcardLibrary>(test::library({}, {card(u"a"_s, u"bio"_s)})));
    cards = std::make_unique<FlashcardController>(store, clock, [this] { return clock.now(); });
    test::syncWait(cards->load());
    controller().setFlashcards(cards.get());
    page = new FlashcardsPage(flashcardsPageArgs(controller(), &clock));
    page->resize(1280, 800);
    page->show();
    page->study(CardScope{u"bio"_s, std::nullopt});
    QApplication::processEvents();
    auto *review = dynamic_cast<FlashcardReview *>(page->findChild<QWidget *>(u"card-review"_s));
    ASSERT_NE(review, nullptr);
    review->start();
    review->flip();
    QApplication::processEvents();
    // The page inside a window that narrows and widens again: its review takes the page's width
    // each time, never the width of an earlier layout.
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    // Without margins the page is offered the frame's full width, so the limits below can be
    // compared with that width directly.
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(page);
    frame->resize(1280, 800);
    frame->show();
    QApplication::processEvents();
    for (const int width : {1280, 640, 1280}) {
        frame->resize(width, 800);
        QApplication::processEvents();
        // The second pass handles the layout requests that the first one posted.
        QApplication::processEvents();
        EXPECT_LE(page->width(), width) << width;
        EXPECT_LE(review->width(), width) << width;
        const QRect inside(QPoint(0, 0), frame->size());
        for (const CardRating rating : kCardRatings) {
            auto *button = page->findChild<QWidget *>(u"card-answer-"_s + nameOf(rating));
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(inside.contains(QRect(button->mapTo(frame, QPoint(0, 0)), button->size())))
                << width << ": " << nameOf(rating).toStdString() << " runs out of the window";
        }
    }
    // The checks in the loop set only an upper bound; this one makes sure that the review grew
    // again at the final 1280.
    EXPECT_GT(review->width(), 1000);
    // Takes the page out of the frame first. Deleting the frame would delete the page too, and
    // TearDown would then delete it a second time.
    page->setParent(nullptr);
    delete frame;
}

TEST_F(FlashcardsPageReviewTest, theTreesNewCardOpensTheEditorInThePlace)
{
    auto store =
        std::make_shared<ReviewStore>(makeRef<FlashcardLibrary>(test::library({}, {card(u"a"_s, u"bio"_s)})));
    cards = std::make_unique<FlashcardController>(store, clock, [this] { return clock.now(); });
    test::syncWait(cards->load());
    controller().setFlashcards(cards.get());
    page = new FlashcardsPage(flashcardsPageArgs(controller(), &clock));
    page->resize(1280, 800);
    page->show();
    QApplication::processEvents();
    // Clicked only when the page has it; the add button below is required in either case.
    if (auto *ghost = page->findChild<QWidget *>(u"cards-session-ghost"_s))
        QTest::mouseClick(ghost, Qt::LeftButton);
    QApplication::processEvents();
    auto *add = page->findChild<QAbstractButton *>(u"cards-add"_s);
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(page->editing().has_value());
    EXPECT_EQ(page->editing()->place, (CardScope{u"bio"_s, std::nullopt}));
    // No card is attached, so the editor is making a new one and not changing "a".
    EXPECT_FALSE(page->editing()->card);
    auto *editor = page->findChild<QWidget *>(u"card-editor"_s);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisibleTo(page));
}

} // namespace
