// The card screen's heading: at every width from its minimum up, the heading, the actions and the
// trailing row each get their room inside it, none over another, and the height asked for a width
// is the height laid out at it.
#include "ui/pages/flashcards/card_heading_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tirven;

namespace {

struct Heading {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QWidget *heading = new QWidget;
    QWidget *actions = new QWidget;
    QWidget *trailing = new QWidget;
    CardHeadingLayout *layout = nullptr;

    Heading()
    {
        // The back button keeps its size; the title may shrink to nothing.
        heading->setMinimumSize(40, 32);
        heading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        actions->setFixedSize(200, 28);
        trailing->setFixedSize(300, 32);
        layout = new CardHeadingLayout(host.get(), heading, actions, trailing);
    }

    QRect at(const QWidget *piece) const { return piece->geometry(); }
};

} // namespace

TEST(CardHeadingLayoutTest, everyPieceKeepsItsRoomFromTheMinimumWidthUp)
{
    Heading h;
    const int least = h.host->minimumSizeHint().width();
    ASSERT_GT(least, 0);
    for (const int width : {least, least + 1, least + 30, 520, 640, 900, 1280}) {
        const int height = h.layout->heightForWidth(width);
        h.host->resize(width, height);
        h.layout->activate();
        h.layout->setGeometry(QRect(0, 0, width, height));
        const QRect inside(0, 0, width, height);
        for (const QWidget *piece : {h.heading, h.actions, h.trailing}) {
            EXPECT_TRUE(inside.contains(h.at(piece))) << width;
            EXPECT_GE(h.at(piece).width(), piece->minimumSizeHint().expandedTo(piece->minimumSize()).width())
                << width << ": a piece is squeezed under its minimum";
        }
        EXPECT_FALSE(h.at(h.heading).intersects(h.at(h.trailing))) << width;
        EXPECT_FALSE(h.at(h.heading).intersects(h.at(h.actions))) << width;
        EXPECT_FALSE(h.at(h.actions).intersects(h.at(h.trailing))) << width;
    }
}

TEST(CardHeadingLayoutTest, hiddenActionsTakeNoLineAndTheHeadingGetsTheirRoom)
{
    Heading h;
    const int width = 520;
    h.host->resize(width, h.layout->heightForWidth(width));
    h.layout->setGeometry(QRect(0, 0, width, h.layout->heightForWidth(width)));
    ASSERT_TRUE(h.layout->stacked()) << "the fixture should stack at this width";
    const int stackedHeight = h.layout->heightForWidth(width);
    h.actions->hide();
    h.layout->setGeometry(QRect(0, 0, width, h.layout->heightForWidth(width)));
    EXPECT_FALSE(h.layout->stacked());
    EXPECT_EQ(h.layout->heightForWidth(width), 32);
    EXPECT_LT(h.layout->heightForWidth(width), stackedHeight);
    EXPECT_EQ(h.at(h.heading).width(), width - 300 - CardHeadingLayout::kGap);
    h.actions->show();
    EXPECT_EQ(h.layout->heightForWidth(width), stackedHeight);
}
