// The look rehearsal over the session rows: one row draws the butterflies once per process, every
// row draws the fire once it is prepared and again 300 ms after the window's size settles; each
// claim is drawn for exactly one frame, a hidden row draws nothing and a row removed before it drew
// hands the butterflies to another.
#include "ui/effects/play_look_rehearsal.h"

#include "ui/effects/session_fire.h"

#include "support/fakes/fake_clock.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace tirven {
namespace {

class PlayLookRehearsalTest : public ::testing::Test {
protected:
    PlayLookRehearsalTest()
    {
        PlayLookRehearsal::resetProcess();
        SessionFire::forgetPrepared();
        window.resize(600, 500);
        auto *column = new QVBoxLayout(&window);
        for (int i = 0; i < 5; ++i) {
            auto *row = new QWidget(&window);
            row->setMinimumHeight(60);
            column->addWidget(row);
            rows.push_back(new PlayLookRehearsal(row, &clock));
            rows.back()->resize(560, 60);
        }
    }
    ~PlayLookRehearsalTest() override
    {
        PlayLookRehearsal::resetProcess();
        SessionFire::forgetPrepared();
    }

    // A few turns of the event loop, each ending with a painted frame.
    void frames(int count = 4)
    {
        for (int i = 0; i < count; ++i) {
            QCoreApplication::sendPostedEvents();
            (void)window.grab(); // a frame: every shown widget paints
        }
        QCoreApplication::sendPostedEvents();
    }
    [[nodiscard]] int butterflyFrames() const
    {
        int n = 0;
        for (const PlayLookRehearsal *r : rows)
            n += r->butterflyFrames();
        return n;
    }
    [[nodiscard]] bool anyShowing() const
    {
        return std::any_of(rows.begin(), rows.end(), [](const PlayLookRehearsal *r) { return r->showing(); });
    }

    test::FakeClock clock;
    QWidget window;
    std::vector<PlayLookRehearsal *> rows;
};

TEST_F(PlayLookRehearsalTest, oneRowDrawsTheButterfliesOnceAndEveryRowTheFireOnceItIsPrepared)
{
    window.show();
    frames();
    EXPECT_EQ(butterflyFrames(), 1) << "one row, one frame";
    EXPECT_FALSE(anyShowing()) << "and the next frame is empty again";
    for (const PlayLookRehearsal *r : rows)
        EXPECT_EQ(r->fireFrames(), 0) << "the fire is not wanted yet";

    SessionFire::prepare();
    PlayLookRehearsal::rehearseFire();
    frames();
    for (const PlayLookRehearsal *r : rows) {
        EXPECT_EQ(r->fireFrames(), 1);
        EXPECT_FALSE(r->showing());
    }
    EXPECT_EQ(butterflyFrames(), 1) << "the butterflies stay done";
    PlayLookRehearsal::rehearseFire();
    frames();
    for (const PlayLookRehearsal *r : rows)
        EXPECT_EQ(r->fireFrames(), 1) << "a second call changes nothing";
}

TEST_F(PlayLookRehearsalTest, theFrameInWhichARowAppearsShowsNoRehearsal)
{
    // The fire is wanted before the rows exist, as when the program starts with the tir.
    SessionFire::prepare();
    PlayLookRehearsal::rehearseFire();
    rows[4]->parentWidget()->hide();
    window.show();
    QCoreApplication::sendPostedEvents();
    (void)window.grab();
    EXPECT_EQ(butterflyFrames(), 0) << "the first frame is the page alone";
    for (const PlayLookRehearsal *r : rows)
        EXPECT_EQ(r->fireFrames(), 0);
    frames();
    EXPECT_EQ(butterflyFrames(), 1) << "the next frame draws it";
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[size_t(i)]->fireFrames(), 1) << "row " << i;

    // A row shown later waits for its own first frame.
    rows[4]->parentWidget()->show();
    QCoreApplication::sendPostedEvents();
    (void)window.grab();
    EXPECT_EQ(rows[4]->fireFrames(), 0) << "not in the frame it appears in";
    frames();
    EXPECT_EQ(rows[4]->fireFrames(), 1);
}

TEST_F(PlayLookRehearsalTest, theFireIsDrawnAgainOnlyAfterTheWindowsSizeSettles)
{
    SessionFire::prepare();
    PlayLookRehearsal::rehearseFire();
    window.show();
    frames();
    for (const PlayLookRehearsal *r : rows)
        ASSERT_EQ(r->fireFrames(), 1);
    for (int width = 610; width < 700; width += 10) {
        window.resize(width, 500);
        frames(2);
        clock.advance(100);
    }
    for (const PlayLookRehearsal *r : rows)
        EXPECT_EQ(r->fireFrames(), 1) << "nothing while the size moves";
    clock.advance(199);
    frames();
    for (const PlayLookRehearsal *r : rows)
        EXPECT_EQ(r->fireFrames(), 1) << "299 ms after the last change";
    clock.advance(1);
    frames();
    for (const PlayLookRehearsal *r : rows)
        EXPECT_EQ(r->fireFrames(), 2) << "300 ms: once more, at the new size";
    EXPECT_EQ(butterflyFrames(), 1);
}

TEST_F(PlayLookRehearsalTest, aHiddenRowDrawsNothingAndARowRemovedBeforeDrawingHandsTheButterfliesOver)
{
    rows[0]->parentWidget()->hide();
    window.show();
    // The first shown row claimed the butterflies; it goes before its frame.
    delete rows[1]->parentWidget();
    rows.erase(rows.begin() + 1);
    frames();
    EXPECT_EQ(butterflyFrames(), 1) << "another row drew them";
    EXPECT_EQ(rows[0]->butterflyFrames(), 0) << "the hidden row did not";

    // The butterflies are done for the process: a row shown later draws only the fire.
    SessionFire::prepare();
    PlayLookRehearsal::rehearseFire();
    frames();
    EXPECT_EQ(rows[0]->fireFrames(), 0) << "hidden";
    rows[0]->parentWidget()->show();
    frames();
    EXPECT_EQ(rows[0]->fireFrames(), 1);
    EXPECT_EQ(rows[0]->butterflyFrames(), 0);
}

TEST_F(PlayLookRehearsalTest, theCardLooksAreDrawnInTheButterfliesFrameOnly)
{
    std::vector<int> looks(rows.size(), 0);
    QSizeF asked;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i]->setCardLooks([&looks, &asked, i, this](QPainter &, const QSizeF &size,
                                                        const std::function<void(QPainter &)> &butterflies) {
            ++looks[i];
            asked = size;
            EXPECT_TRUE(rows[i]->showsButterflies()) << "only with the butterflies";
            // The butterflies are handed in, to be painted inside the running look.
            QImage empty(size.toSize(), QImage::Format_ARGB32_Premultiplied);
            empty.fill(Qt::transparent);
            QImage picture = empty;
            {
                QPainter into(&picture);
                butterflies(into);
            }
            EXPECT_NE(picture, empty) << "the butterflies come with the looks";
        });
    }
    window.show();
    frames();
    ASSERT_EQ(butterflyFrames(), 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(looks[i], rows[i]->butterflyFrames()) << "row " << i;
    EXPECT_EQ(std::accumulate(looks.begin(), looks.end(), 0), 1) << "once, with the one butterfly claim";
    EXPECT_EQ(asked, QSizeF(560, 60)) << "at the row's size";

    // The fire frames of every row, and a settled resize, draw no card looks.
    SessionFire::prepare();
    PlayLookRehearsal::rehearseFire();
    frames();
    window.resize(640, 500);
    frames();
    clock.advance(PlayLookRehearsal::kResizeSettleMs);
    frames();
    for (const PlayLookRehearsal *r : rows)
        ASSERT_EQ(r->fireFrames(), 2);
    EXPECT_EQ(std::accumulate(looks.begin(), looks.end(), 0), 1);
}

TEST_F(PlayLookRehearsalTest, takesNoPointerNorFocusAndDrawsTheButterfliesFaintly)
{
    for (const PlayLookRehearsal *r : rows) {
        EXPECT_TRUE(r->testAttribute(Qt::WA_TransparentForMouseEvents));
        EXPECT_EQ(r->focusPolicy(), Qt::NoFocus);
        EXPECT_FALSE(r->accessibleName().isEmpty());
    }
    QImage image(560, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PlayLookRehearsal::paintButterflies(painter, image.size(), PlayLookRehearsal::kFaint);
    }
    int lit = 0;
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int a = qAlpha(image.pixel(x, y));
            lit += a > 0 ? 1 : 0;
            strongest = std::max(strongest, a);
        }
    }
    EXPECT_GT(lit, 200) << "something is drawn";
    // The same butterflies at full glow, for comparison.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        PlayLookRehearsal::paintButterflies(painter, image.size(), 1);
    }
    int full = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            full = std::max(full, qAlpha(image.pixel(x, y)));
    }
    EXPECT_LT(strongest * 6, full) << "but almost invisibly";
}

} // namespace
} // namespace tirven
