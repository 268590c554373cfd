// A loopback stand-in for the online service: an HTTP/1.1 server on 127.0.0.1 whose answer to
// each route ("GET /api/eu") a test scripts (status, raw body, a stall, an oversize body, a
// dropped connection), recording every request it receives. While one lives, the program's
// services accept its plain-http address. Also a fake browser that records
// the pages it is asked to open and then visits the sign-in callback.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoroTask>

#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;
class QNetworkAccessManager;

namespace tirven::test {

struct FakeRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    /** Header names in lower case. */
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;

    [[nodiscard]] QString queryValue(const QString &key) const
    {
        return query.queryItemValue(key, QUrl::FullyDecoded);
    }
};

struct FakeReply {
    int status = 200;
    QByteArray body = "{}";
    /** Extra header lines, without line ends ("Location: https://x/"). */
    QList<QByteArray> headers;
    /** Accepts the request and never answers. */
    bool stall = false;
    /** Sends the head and this many body bytes, then stops without closing. */
    std::optional<qsizetype> stallAfterBytes;
    /** Closes the connection without answering. */
    bool drop = false;
};

class FakeOnlineSite final : public QObject {
public:
    /** Listens on `port` of 127.0.0.1; 0 lets the system choose one. */
    explicit FakeOnlineSite(quint16 port = 0);
    ~FakeOnlineSite() override;

    /** http://127.0.0.1:<port> */
    [[nodiscard]] QUrl address() const;
    [[nodiscard]] quint16 port() const;
    /** Stops listening and drops every connection; the port refuses from then on. */
    void close();

    /** Answers whatever arrives with a plain-text line and closes: no TLS peer. */
    bool answerPlainText = false;

    /** The answer to `route` ("POST /api/estudo") from now on; unknown routes get a 404. */
    void on(const QString &route, FakeReply reply);
    /** The answer to `route`: status 200 and `json` as the body. */
    void onJson(const QString &route, const QByteArray &json, int status = 200);
    /**
     * Asked first for every request; its reply, when it gives one, is sent instead of the
     * scripted route's. For a site that keeps state between requests.
     */
    std::function<std::optional<FakeReply>(const FakeRequest &)> handler;

    [[nodiscard]] const QList<FakeRequest> &requests() const { return _requests; }
    /** The requests to one route, in order. */
    [[nodiscard]] QList<FakeRequest> requestsTo(const QString &route) const;

private:
    void accept();
    void read(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const FakeReply &reply);

    QTcpServer *_server;
    quint16 _port = 0;
    QHash<QString, FakeReply> _routes;
    QHash<QTcpSocket *, QByteArray> _buffers;
    QList<FakeRequest> _requests;
};

/** The text of an account object with these fields ("grupo" null when empty). */
[[nodiscard]] QByteArray accountJson(const QString &name = QStringLiteral("Ana"),
                                     const QString &friendCode = QStringLiteral("ANA123"),
                                     const QString &group = QString());

/**
 * The browser seam for tests: records every address it is asked to open; for a sign-in page
 * it then visits, one after the other, the callback targets that `visits` gives for that page
 * ("/volta?estado=…&codigo=…") on the loopback port named in the page's "porta", keeping the
 * pages it was shown.
 */
class FakeBrowser final : public QObject {
public:
    using Visits = std::function<QStringList(const QUrl &page)>;

    FakeBrowser();
    ~FakeBrowser() override;

    /** The opener to hand to the service; fails when `refuse` is set. */
    [[nodiscard]] std::function<QCoro::Task<>(QUrl)> opener();

    Visits visits;
    bool refuse = false;
    [[nodiscard]] const QList<QUrl> &opened() const { return _opened; }
    /** The bodies the callback server answered, in visit order. */
    [[nodiscard]] const QList<QByteArray> &pages() const { return _pages; }
    /** The state value of the last sign-in page opened. */
    [[nodiscard]] QString lastState() const;

    /** The target of a valid callback for `page` with the given query items appended. */
    [[nodiscard]] static QString callback(const QUrl &page, const QString &extraQuery);

private:
    void visit(quint16 port, QStringList targets);

    QNetworkAccessManager *_network;
    QList<QUrl> _opened;
    QList<QByteArray> _pages;
};

} // namespace tirven::test
