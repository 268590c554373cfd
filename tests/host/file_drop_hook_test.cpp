/*
 * Follows dropped files from the check of the URL list to the message the app receives.
 * checkFileList gives either all the paths or an error with none, and FileDropHook takes drags on
 * a widget and sends the outcome over the link's host side. The fixture plays both ends: it sends
 * Qt drag events to the widget and records "drop" calls on the app side. Those calls arrive later,
 * so tests wait for them before they look at what was received.
 */
#include "host/file_drop_hook.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"

#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

// Numbered from 0, so dropUrls(2) gives "arquivo 0.pdf" and "arquivo 1.pdf".
QList<QUrl> dropUrls(int count)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls << QUrl::fromLocalFile(u"/home/ana/arquivo %1.pdf"_s.arg(i));
    return urls;
}

TEST(FileDropList, checksTheWholeListBeforeAnyPathIsKept)
{
    // Fixed answers to the network question, so the results do not depend on what the machine has
    // mounted.
    const NetworkPathCheck local = [](const QString &) { return false; };
    const NetworkPathCheck mounted = [](const QString &path) { return path.startsWith(u"/mnt/rede"_s); };
    const QString tooMany = u"Copie até 10 arquivos por vez. Nenhum foi adicionado."_s;
    const QString notLocal = u"Use arquivos locais, não links ou endereços de rede."_s;
    struct Case {
        const char *name;
        QList<QUrl> urls;
        NetworkPathCheck network;
        QString error;
        qsizetype paths;
    };
    // The limits are tried on both sides. Ten files pass and eleven fail; "/" plus 32,766 letters
    // makes 32,767 characters and passes, while one more fails. The emoji is a whole surrogate
    // pair and passes, but 0xD83D alone does not. One bad entry refuses the whole list: the local
    // file ahead of the network one is not kept either.
    const Case cases[] = {
        {"ten files", dropUrls(10), local, {}, 10},
        {"eleven files", dropUrls(11), local, tooMany, 0},
        {"a web address", {QUrl(u"https://example.com/a.pdf"_s)}, local, notLocal, 0},
        {"a remote file url", {QUrl(u"file://server/share/a.pdf"_s)}, local, notLocal, 0},
        {"a path too long", {QUrl::fromLocalFile(u"/"_s + QString(32'767, u'a'))}, local, notLocal, 0},
        {"the longest path", {QUrl::fromLocalFile(u"/"_s + QString(32'766, u'a'))}, local, {}, 1},
        {"a control code",
         {QUrl::fromLocalFile(u"/tmp/a\u0001b.pdf"_s)},
         local,
         u"Nome de arquivo inválido."_s,
         0},
        {"an emoji in the name", {QUrl::fromLocalFile(u"/home/ana/resumo \U0001F600.pdf"_s)}, local, {}, 1},
        {"half of a surrogate pair",
         {QUrl::fromLocalFile(u"/home/ana/a"_s + QChar(0xD83D) + u".pdf"_s)},
         local,
         u"Nome de arquivo inválido."_s,
         0},
        {"a network volume anywhere",
         {dropUrls(1)[0], QUrl::fromLocalFile(u"/mnt/rede/b.pdf"_s)},
         mounted,
         u"Use arquivos locais, não unidades de rede."_s,
         0},
        {"nothing", {}, local, u"Nenhum arquivo copiado."_s, 0},
    };
    for (const Case &c : cases) {
        const FileListResult result = checkFileList(c.urls, c.network);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.paths.size(), c.paths) << c.name;
    }
}

class FileDropHookTest : public ::testing::Test {
protected:
    QWidget view;
    // Declared before app, which is built from its app side: members are initialised in this order
    // and destroyed in reverse.
    MessengerLink link;
    MethodChannel app{link.appSide(), u"tirvenapp/material-drop"_s};
    QList<Value> received;

    void SetUp() override
    {
        view.resize(400, 300);
        // Every method is answered with success, but only the arguments of "drop" are kept.
        app.setMethodCallHandler([this](const MethodCall &call) {
            if (call.method == u"drop"_s)
                received << call.arguments;
            return MethodReply::success();
        });
    }

    // What the two events hold after the widget has handled them: proposed and entered come from
    // the drag enter, dropped and action from the drop.
    struct Answer {
        Qt::DropAction proposed = Qt::IgnoreAction;
        bool entered = false;
        bool dropped = false;
        Qt::DropAction action = Qt::IgnoreAction;
    };

    // A drag as the system delivers it: Qt hands the Drop only to the widget that accepted the
    // drag's DragEnter.
    Answer drag(const QList<QUrl> &urls, QPointF at, Qt::DropActions actions = Qt::CopyAction,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The events only point to this data, so it has to stay alive until both have been sent.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(&view, &enter);
        QDropEvent drop(at, actions, &mime, Qt::LeftButton, modifiers);
        QCoreApplication::sendEvent(&view, &drop);
        return {enter.proposedAction(), enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
    }

    bool waitForDrops(qsizetype count)
    {
        // Waits for at least count. The tests then assert the exact size, so a surplus drop shows
        // up as a wrong count and not as a timeout.
        return test::waitFor([&] { return received.size() >= count; });
    }

    static QStringList pathsIn(const Value &payload)
    {
        QStringList paths;
        // A payload that is not a map gives an empty list, which then fails the caller's
        // comparison.
        if (const ValueMap *map = payload.as<ValueMap>()) {
            for (const Value &path : map->find(u"paths"_s)->toList())
                paths << path.toString();
        }
        return paths;
    }
};

TEST_F(FileDropHookTest, sendsTheDropPointAndPathsToTheApp)
{
    FileDropHook hook(&view, link.hostSide(), [](const QString &) { return false; });
    EXPECT_TRUE(view.acceptDrops());
    ASSERT_TRUE(drag(dropUrls(2), QPointF(30, 40)).dropped);
    ASSERT_TRUE(waitForDrops(1));
    ASSERT_EQ(received.size(), 1);
    // The point travels in device pixels: at a ratio of 2, a drop at (30, 40) is sent as 60 and
    // 80. The error key is present on success too, with an empty text.
    const Value expected =
        ValueMap{{u"x"_s, 30.0 * view.devicePixelRatioF()},
                 {u"y"_s, 40.0 * view.devicePixelRatioF()},
                 {u"paths"_s, ValueList{u"/home/ana/arquivo 0.pdf"_s, u"/home/ana/arquivo 1.pdf"_s}},
                 {u"error"_s, QString()}};
    EXPECT_EQ(received[0], expected);
}

TEST_F(FileDropHookTest, elevenFilesTravelAsTheRefusalWithoutPaths)
{
    FileDropHook hook(&view, link.hostSide(), [](const QString &) { return false; });
    // A list that breaks a rule is still accepted as a drop; the refusal reaches the app as the
    // error text in the message.
    ASSERT_TRUE(drag(dropUrls(11), QPointF(1, 2)).dropped);
    ASSERT_TRUE(waitForDrops(1));
    ASSERT_EQ(received.size(), 1);
    const ValueMap *map = received[0].as<ValueMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->find(u"paths"_s)->toList().size(), 0u);
    EXPECT_EQ(map->find(u"error"_s)->toString(), u"Copie até 10 arquivos por vez. Nenhum foi adicionado."_s);
}

TEST_F(FileDropHookTest, takesEveryDragAsACopyAndRefusesOneThatCannotBeCopied)
{
    // The app only reads the files: answering "moved" would let the source delete the originals.
    FileDropHook hook(&view, link.hostSide(), [](const QString &) { return false; });
    struct Case {
        const char *name;
        Qt::DropActions actions;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction proposed;
        bool taken;
    };
    // Qt works out the proposed action from the offered actions and the modifiers, so a copy or
    // move with Shift held is proposed as a move. That drag must still be taken, with its action
    // turned into a copy. Where a copy is not offered at all, the drag is refused.
    const Case cases[] = {
        {"a copy", Qt::CopyAction, Qt::NoModifier, Qt::CopyAction, true},
        {"a move that allows a copy", Qt::CopyAction | Qt::MoveAction, Qt::ShiftModifier, Qt::MoveAction,
         true},
        {"a move only", Qt::MoveAction, Qt::NoModifier, Qt::MoveAction, false},
        {"a link only", Qt::LinkAction, Qt::NoModifier, Qt::LinkAction, false},
    };
    qsizetype taken = 0;
    for (const Case &c : cases) {
        const Answer answer = drag(dropUrls(1), QPointF(5, 5), c.actions, c.modifiers);
        // Confirms that the case really set up the proposal it describes, before the hook's answer
        // is judged.
        EXPECT_EQ(answer.proposed, c.proposed) << c.name;
        EXPECT_EQ(answer.entered, c.taken) << c.name;
        EXPECT_EQ(answer.dropped, c.taken) << c.name;
        if (c.taken) {
            EXPECT_EQ(answer.action, Qt::CopyAction) << c.name;
            ++taken;
        }
    }
    // Drops reach the app in order: once this last one is there, every taken one arrived first.
    const QUrl last = QUrl::fromLocalFile(u"/home/ana/último.pdf"_s);
    ASSERT_TRUE(drag({last}, QPointF(5, 5)).dropped);
    ASSERT_TRUE(test::waitFor(
        [&] { return !received.isEmpty() && pathsIn(received.last()) == QStringList{last.toLocalFile()}; }));
    // Two of the four cases are taken, so three drops are expected with the last one; a refused
    // drag that was sent anyway would raise the count.
    EXPECT_EQ(received.size(), taken + 1);
}

TEST_F(FileDropHookTest, stopsWatchingWhenRemoved)
{
    {
        // The hook lives only in this block; its destructor has to turn acceptDrops off again.
        FileDropHook hook(&view, link.hostSide(), [](const QString &) { return false; });
    }
    EXPECT_FALSE(view.acceptDrops());
    EXPECT_FALSE(drag(dropUrls(1), QPointF(1, 2)).entered);
    // A later hook's drop takes the same road: had the first one been sent, it would arrive first.
    FileDropHook later(&view, link.hostSide(), [](const QString &) { return false; });
    // Named differently from the file of the refused drag, so the path shows which of the two
    // arrived.
    const QUrl next = QUrl::fromLocalFile(u"/home/ana/depois.pdf"_s);
    ASSERT_TRUE(drag({next}, QPointF(1, 2)).dropped);
    ASSERT_TRUE(waitForDrops(1));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(pathsIn(received[0]), QStringList{next.toLocalFile()});
}

} // namespace
