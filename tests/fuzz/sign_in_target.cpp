// The sign-in callback's server as any local process reaches it: the input is what a client
// sends on one connection. The server answers a whole request head once and keeps serving.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include "base/clock.h"
#include "platform/online/sign_in_callback_server.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace tirven::fuzz {

namespace {

constexpr auto kSignInFuzzState = "st4te";

// Sends `request` on a new connection and gives what the server answered before it closed; an
// unfinished head gets nothing, and the client gives up once the server has read it all.
QByteArray signInFuzzExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    require(socket.waitForConnected(5'000), "the callback server refuses a connection");
    socket.write(request);
    require(request.isEmpty() || socket.waitForBytesWritten(5'000), "the request could not be sent");
    const bool whole = request.contains("\r\n\r\n");
    QByteArray reply;
    // Bounded: a server that never answers a whole head shows as a missing reply.
    for (int round = 0; round < (whole ? 400 : 4); ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (socket.waitForReadyRead(whole ? 20 : 1))
            reply += socket.readAll();
        if (socket.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    reply += socket.readAll();
    socket.abort();
    QCoreApplication::processEvents();
    return reply;
}

} // namespace

void fuzzSignInRequest(const QByteArray &input)
{
    // One server until a callback settles it: a new port per input would run the system's out.
    // Never destroyed: the fuzzer leaves through exit(), after Qt's own statics are gone.
    static SignInCallbackServer *server = nullptr;
    if (!server || server->isSettled()) {
        delete server;
        server = new SignInCallbackServer(QString::fromLatin1(kSignInFuzzState), systemClock());
        require(accepts([] { server->listen(); }), "the callback server cannot listen");
    }
    // Requests far above a browser's head are not what this target is about.
    const QByteArray request = input.left(8 * 1024);
    const QByteArray reply = signInFuzzExchange(server->port(), request);
    if (request.contains("\r\n\r\n")) {
        require(reply.startsWith("HTTP/1.1 200 OK\r\n"), "a whole request head gets no page");
        const qsizetype bodyAt = reply.indexOf("\r\n\r\n");
        const QByteArray length = "Content-Length: " + QByteArray::number(reply.size() - bodyAt - 4);
        require(bodyAt > 0 && reply.contains(length), "a page whose length is not the one announced");
    } else {
        require(reply.isEmpty(), "an unfinished request head gets an answer");
    }
    // The server reads the query's names and values decoded ("st%34te" is the state too).
    const QByteArray firstLine = QByteArray::fromPercentEncoding(request.left(request.indexOf("\r\n")));
    if (server->isSettled()) {
        const QByteArray state = QByteArray("estado=") + kSignInFuzzState;
        require(firstLine.contains(state), "a callback without the state settles");
        if (server->code())
            require(firstLine.contains("codigo"), "a code settles a callback that carries none");
        return;
    }
    // Whatever came before, the server still takes the real callback.
    const QByteArray callback =
        QByteArray("GET /volta?estado=") + kSignInFuzzState + "&codigo=c0d3 HTTP/1.1\r\n\r\n";
    require(signInFuzzExchange(server->port(), callback).startsWith("HTTP/1.1 200 OK\r\n"),
            "the callback server stopped answering");
    require(server->isSettled() && server->code() == u"c0d3"_s,
            "the real callback does not settle the sign-in");
}

} // namespace tirven::fuzz
