#include "host/file_drop_hook.h"

#include "base/messenger_link.h"
#include "base/method_channel.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tirven;

namespace {

QList<QUrl> dropUrls(int count)
{
    QList<QUrl> urls;
    for (int i = 0; i < count; ++i)
        urls << QUrl::fromLocalFile(u"/home/ana/arquivo %1.pdf"_s.arg(i));
    return urls;
}

TEST(FileDropList, checksTheWholeListBeforeAnyPathIsKept)
{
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
    MessengerLink link;
    MethodChannel app{link.appSide(), u"tirvenapp/material-drop"_s};
    QList<Value> received;

    void SetUp() override
    {
        view.resize(400, 300);
        app.setMethodCallHandler([this](const MethodCall &call) {
            if (call.method == u"drop"_s)
                received << call.arguments;
            return MethodReply::success();
        });
    }

    void drop(QList<QUrl> urls, QPointF at)
    {
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
};

TEST_F(FileDropHookTest, sendsTheDropPointAndPathsToTheApp)
{
    FileDropHook hook(&view, link.hostSide(), [](const QString &) { return false; });
    EXPECT_TRUE(view.acceptDrops());
    drop(dropUrls(2), QPointF(30, 40));
    QTRY_COMPARE(received.size(), 1);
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
    drop(dropUrls(11), QPointF(1, 2));
    QTRY_COMPARE(received.size(), 1);
    const ValueMap *map = received[0].as<ValueMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->find(u"paths"_s)->toList().size(), 0u);
    EXPECT_EQ(map->find(u"error"_s)->toString(), u"Copie até 10 arquivos por vez. Nenhum foi adicionado."_s);
}

TEST_F(FileDropHookTest, stopsWatchingWhenRemoved)
{
    {
        FileDropHook hook(&view, link.hostSide(), [](const QString &) { return false; });
    }
    EXPECT_FALSE(view.acceptDrops());
    drop(dropUrls(1), QPointF(1, 2));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
