// A signed-out or signed-in account and its chat against the loopback site, on the fake clock,
// with a themed window that hosts notices and dialogs.
#pragma once

#include "application/online/account_controller.h"
#include "application/online/chat_controller.h"
#include "data/online/chat_file.h"
#include "platform/online/http_online_service.h"
#include "platform/online/online_replies.h"
#include "support/fakes/fake_clock.h"
#include "support/fakes/fake_online_site.h"
#include "support/sync_wait.h"
#include "support/temp_dir.h"
#include "support/wait_for.h"
#include "ui/kit/motion.h"
#include "ui/kit/tir_notice_host.h"
#include "ui/kit/tir_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace tirven::test {

class NetworkSealer final : public DataProtector {
public:
    QCoro::Task<QByteArray> protect(QByteArray bytes) const override { co_return "sealed:" + bytes; }
    QCoro::Task<QByteArray> unprotect(QByteArray bytes) const override
    {
        if (!bytes.startsWith("sealed:"))
            throw Error(QStringLiteral("O Windows não abriu a sessão protegida."));
        co_return bytes.mid(7);
    }
};

class NetworkFixture : public ::testing::Test {
protected:
    // The longest real time a reply of the loopback site may take on a loaded machine.
    static constexpr int kReplyWaitMs = 30'000;

    NetworkFixture()
    {
        site.onJson(QStringLiteral("GET /api/eu"), "{\"conta\":" + anaJson(false, false) + "}");
        site.onJson(QStringLiteral("POST /api/estudo"), "{}");
        site.onJson(QStringLiteral("GET /api/amigos"), friendsJson());
        site.onJson(QStringLiteral("GET /api/mensagens"), R"({"mensagens":[],"cursor":0,"mais":false})");
        site.onJson(QStringLiteral("POST /api/mensagens/lidas"), "{}");
        site.onJson(QStringLiteral("POST /api/eu/estudando"), "{}");
        site.onJson(QStringLiteral("POST /api/conta/sair"), "{}");
        site.onJson(QStringLiteral("POST /api/conta/sessao"),
                    R"({"token":"novo-segredo","conta":)" + accountJson() + "}");
        wasReduced = reducedMotion();
        setReducedMotion(true);
        setTirTheme(&window, tirThemeData(BrandTheme::tirven, AppTheme::navy));
        window.setLayout(new QVBoxLayout);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.resize(1200, 800);
        notices = new TirNoticeHost(&window, clock);
    }

    ~NetworkFixture() override
    {
        chat->dispose();
        account->dispose();
        // Calls still waiting on the site end at the wait limit, before the site goes.
        clock.advance(HttpOnlineService::kSignInLimitMs);
        QCoreApplication::processEvents();
        setReducedMotion(wasReduced);
    }

    /** Ana's account as the site describes it. */
    static QByteArray anaJson(bool showsTime, bool community)
    {
        return QByteArray(R"({"nome":"Ana","email":"a@b.c","codigoAmigo":"ANA123","comunidade":)")
            + (community ? "true" : "false") + R"(,"grupo":null,"grupoNome":null,"mostraTempo":)"
            + (showsTime ? "true" : "false") + "}";
    }

    /** An incoming message of the stream from `from`, written at `createdMs`. */
    static QByteArray incoming(qint64 id, const QString &from, qint64 createdMs, const QString &text = {})
    {
        return QStringLiteral(R"({"id":%1,"seq":%1,"chave":"k%1","amigo":"%2","criadaEm":%3,"texto":"%4"})")
            .arg(id)
            .arg(from)
            .arg(createdMs)
            .arg(text.isEmpty() ? QStringLiteral("oi %1").arg(id) : text)
            .toUtf8();
    }
    static QByteArray streamPage(const QList<QByteArray> &updates, qint64 cursor)
    {
        QByteArray joined;
        for (const QByteArray &update : updates)
            joined += (joined.isEmpty() ? "" : ",") + update;
        return "{\"mensagens\":[" + joined + "],\"cursor\":" + QByteArray::number(cursor)
            + ",\"mais\":false}";
    }

    /** Two friends (João shows his time, Bia hides it), one request received and one sent. */
    static QByteArray friendsJson()
    {
        return R"({"amigos":[{"nome":"João Silva","codigo":"JOAO","mostraTempo":true,)"
               R"("minutosPorDia":{"2026-03-07":30,"2026-03-05":15,"2026-02-20":99}},)"
               R"({"nome":"Bia","codigo":"BIA","mostraTempo":false}],)"
               R"("recebidos":[{"nome":"Caio","codigo":"CAIO"}],"enviados":[{"nome":"Duda","codigo":"DUDA"}]})";
    }

    void signedOut()
    {
        syncWait(account->load());
        ASSERT_EQ(account->status(), AccountStatus::signedOut);
        chat->start();
    }

    // A kept session: signed in, the chat started and its first poll over.
    void signedIn()
    {
        syncWait(accountStore.write(
            accountFileText(OnlineSession{.token = QStringLiteral("segredo"),
                                          .account = {.name = QStringLiteral("Ana"),
                                                      .email = QStringLiteral("a@b.c"),
                                                      .friendCode = QStringLiteral("ANA123"),
                                                      .showsTime = false}})));
        syncWait(account->load());
        ASSERT_EQ(account->status(), AccountStatus::signedIn);
        chat->setActive(true);
        chat->start();
        // The account's code is there at once; the first poll comes once the book is read (a book
        // that does not read locks the chat, which never polls).
        ASSERT_TRUE(waitFor(
            [&] {
                const bool polled = requestsTo(QStringLiteral("GET /api/mensagens")) > 0 && !chat->polling();
                return chat->ownCode() && (chat->locked() || polled);
            },
            kReplyWaitMs));
        settle();
    }

    void loadFriends()
    {
        syncWait(account->loadFriends());
        ASSERT_TRUE(account->friends());
        settle();
    }

    // One poll of the message stream, answered. A poll asked for while another runs would only
    // follow that one: the one under way ends first.
    void syncPoll()
    {
        ASSERT_TRUE(waitFor([&] { return !chat->polling(); }, kReplyWaitMs));
        syncWait(chat->poll());
        settle();
    }

    // Lets replies on their way arrive without moving the fake clock.
    void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    void pass(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 10) {
            clock.advance(std::min<qint64>(10, ms - done));
            QCoreApplication::processEvents();
        }
        settle();
    }

    // Lets the fake clock pass the online wait limit until `done` holds. The client restarts its
    // wait when its network thread reports the request sent, and a busy machine reports that late:
    // time keeps passing, in real time as well, until the wait has run out after the last restart.
    template<class Condition>
    [[nodiscard]] bool passUntil(Condition done)
    {
        return test::waitFor(
            [&] {
                pass(HttpOnlineService::kWaitLimitMs + 100);
                return done();
            },
            15'000);
    }

    // The shown widget of that key, else any: a rebuilt part leaves its old widgets hidden until
    // the event loop deletes them.
    template<class T = QWidget>
    T *find(const QString &key) const
    {
        const QList<T *> all = window.findChildren<T *>(key);
        if constexpr (std::is_base_of_v<QWidget, T>) {
            for (T *w : all) {
                if (w->isVisibleTo(&window))
                    return w;
            }
        }
        return all.isEmpty() ? nullptr : all.first();
    }
    bool shown(const QString &key) const
    {
        const QWidget *w = find(key);
        return w && w->isVisibleTo(&window);
    }
    QString textOf(const QString &key) const
    {
        const QLabel *label = find<QLabel>(key);
        return label && label->isVisibleTo(&window) ? label->text() : QStringLiteral("<none>");
    }
    void click(const QString &key)
    {
        QWidget *w = find(key);
        ASSERT_NE(w, nullptr) << key.toStdString();
        ASSERT_TRUE(w->isVisibleTo(&window)) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // Answers the confirmation dialog that is open.
    void confirm(bool yes)
    {
        ASSERT_TRUE(waitFor([&] { return shown(QStringLiteral("confirm-ok")); }));
        click(yes ? QStringLiteral("confirm-ok") : QStringLiteral("confirm-cancel"));
        pass(400);
    }
    [[nodiscard]] qsizetype requestsTo(const QString &route) const { return site.requestsTo(route).size(); }

    TempDir dir;
    FakeClock clock;
    FakeOnlineSite site;
    FakeBrowser browser;
    std::shared_ptr<NetworkSealer> protector = std::make_shared<NetworkSealer>();
    ProtectedTextStore accountStore{dir.file(QStringLiteral("online-account.json")), protector};
    std::unique_ptr<AccountController> account = std::make_unique<AccountController>(
        ChartCompareStore(dir.file(QStringLiteral("chart-compare.json"))),
        std::make_shared<HttpOnlineService>(site.address(), browser.opener(), clock), accountStore,
        [] { return StudyState(); }, clock);
    std::unique_ptr<ChatController> chat = std::make_unique<ChatController>(
        *account,
        [this](const QString &code) {
            return ProtectedTextStore(dir.file(QStringLiteral("conversas-") + code + QStringLiteral(".json")),
                                      protector);
        },
        clock);
    bool wasReduced = false;
    QWidget window;
    TirNoticeHost *notices = nullptr;
};

} // namespace tirven::test
