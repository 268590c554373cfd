/*
 * Tests which drop payloads are accepted, then which region receives a drop. The payload tests
 * call the parsing functions directly. The fixture instead plays the host: drop() sends a message
 * through one side of the link, regions listen on the other, and the handlers made by named()
 * write to the shared `delivered` list, which drop() returns.
 */
#include "ui/kit/material_drop_region.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"
#include "support/sync_wait.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

Value dropArguments(double x, double y, ValueList paths, Value error = QString())
{
    return ValueMap{{u"x"_s, x}, {u"y"_s, y}, {u"paths"_s, std::move(paths)}, {u"error"_s, std::move(error)}};
}

// The paths are identical copies; the ten-path case below is accepted, so duplicates are no reason
// to refuse a payload.
ValueList dropPaths(int count, qsizetype length)
{
    ValueList paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(QString(length, u'a'));
    return paths;
}

TEST(MaterialDropPayload, acceptsOnlyPayloadsWithinTheLimits)
{
    const double nan = std::nan("");
    struct Case {
        const char *name;
        Value arguments;
        bool accepted;
    };
    // Limits are tested from both sides: 10 paths pass and 11 fail, 32,767 characters pass and
    // 32,768 fail, an error of 2,048 passes and 2,049 fails. Each refused map has a single thing
    // wrong, so a failure points at one rule.
    const Case cases[] = {
        {"ten longest paths and the longest error",
         dropArguments(1, 2, dropPaths(10, 32'767), QString(2'048, u'e')), true},
        {"an empty list", dropArguments(1, 2, {}), true},
        {"a null error", dropArguments(1, 2, {}, Value()), true},
        {"eleven paths", dropArguments(1, 2, dropPaths(11, 4)), false},
        {"a path too long", dropArguments(1, 2, dropPaths(1, 32'768)), false},
        {"a path that is no text", dropArguments(1, 2, ValueList{qint32(3)}), false},
        {"an error too long", dropArguments(1, 2, {}, QString(2'049, u'e')), false},
        {"x not finite", dropArguments(nan, 2, {}), false},
        {"a point at the edge of the range", dropArguments(-1e6, 1e6, {}), true},
        {"y beyond any screen (no whole pixel holds it)", dropArguments(1, 1e300, {}), false},
        {"x missing", ValueMap{{u"y"_s, 2.0}, {u"paths"_s, ValueList{}}}, false},
        {"not a map", Value(u"drop"_s), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(materialDropPayload(c.arguments).has_value(), c.accepted) << c.name;
    EXPECT_EQ(materialDropPayload(dropArguments(1, 2, {}, QString()))->error, std::nullopt);
    // Physical pixels are divided by the ratio: 300 / 1.5 = 200 and 150 / 1.5 = 100.
    EXPECT_EQ(logicalDropPoint(QPointF(300, 150), 1.5), QPointF(200, 100));
}

class MaterialDropRegionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The inner widget spans 10 to 110 both ways, the outer one the left 300 pixels. The strip
        // to the right of 300 belongs to neither, which gives the tests a point outside every
        // region.
        window.resize(400, 300);
        outer->setGeometry(0, 0, 300, 300);
        inner->setGeometry(10, 10, 100, 100);
        window.show();
        QApplication::processEvents();
    }

    QStringList drop(QPointF at)
    {
        // Cleared on each call, so the result tells of this drop alone.
        delivered.clear();
        const MethodChannel host(link.hostSide(), u"tirvenapp/material-drop"_s);
        // The message carries physical pixels, so the logical point is scaled up first: at a ratio
        // of 1.5, x = 200 is sent as 300.
        const double ratio = window.devicePixelRatioF();
        try {
            (void)test::syncWait(host.invokeMethod(
                u"drop"_s, dropArguments(at.x() * ratio, at.y() * ratio, ValueList{u"/tmp/a.pdf"_s})));
        } catch (const MissingPluginException &) {
            // Recorded as an entry to tell a channel without a handler from a handler that
            // delivered to nobody, which leaves the list empty.
            delivered << u"no handler"_s;
        }
        return delivered;
    }

    MaterialDropRegionArgs named(const QString &name)
    {
        // The coroutine has no co_await, so it is done with its captures before the call returns
        // and does not depend on the closure living longer.
        return {.onDrop = [this, name](QStringList paths, std::optional<QString>) -> QCoro::Task<> {
            delivered << name + u':' + paths.join(u',');
            co_return;
        }};
    }

    // The link outlives the regions, which the window deletes.
    MessengerLink link;
    QWidget window;
    // Built from the members above, so the declaration order matters.
    QWidget *outer = new QWidget(&window);
    QWidget *inner = new QWidget(outer);
    QStringList delivered;
};

TEST_F(MaterialDropRegionTest, theInnermostLiveRegionDecides)
{
    auto *outerRegion = new MaterialDropRegion(outer, link.appSide(), named(u"outer"_s));
    auto *innerRegion = new MaterialDropRegion(inner, link.appSide(), named(u"inner"_s));
    EXPECT_EQ(drop(QPointF(20, 20)), QStringList{u"inner:/tmp/a.pdf"_s});
    EXPECT_EQ(drop(QPointF(200, 200)), QStringList{u"outer:/tmp/a.pdf"_s});
    EXPECT_EQ(drop(QPointF(350, 20)), QStringList());
    // A disabled inner region still claims its area: the drop is lost rather than passed to the
    // enabled outer one.
    innerRegion->setEnabled(false);
    EXPECT_EQ(drop(QPointF(20, 20)), QStringList());
    // With the inner widget hidden and the outer region disabled nothing is delivered, yet the
    // list is empty rather than "no handler", because both regions still live.
    outerRegion->setEnabled(false);
    inner->hide();
    EXPECT_EQ(drop(QPointF(20, 20)), QStringList());
}

TEST_F(MaterialDropRegionTest, theChannelHasAHandlerOnlyWhileARegionLives)
{
    auto *region = new MaterialDropRegion(outer, link.appSide(), named(u"outer"_s));
    // The count is static, so expecting exactly 1 also relies on earlier tests' windows having
    // deleted their regions.
    EXPECT_EQ(MaterialDropRegion::liveRegions(), 1);
    delete region;
    EXPECT_EQ(MaterialDropRegion::liveRegions(), 0);
    EXPECT_EQ(drop(QPointF(200, 200)), QStringList{u"no handler"_s});
    // A region made after the last one died must bring the handler back.
    new MaterialDropRegion(outer, link.appSide(), named(u"again"_s));
    EXPECT_EQ(drop(QPointF(200, 200)), QStringList{u"again:/tmp/a.pdf"_s});
}

} // namespace
