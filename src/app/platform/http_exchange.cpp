#include "platform/http_exchange.h"

#include "platform/loopback_http_for_tests.h"

#include <atomic>

#ifndef TIRVEN_ONLINE_SITE
#define TIRVEN_ONLINE_SITE "https://tirven.app"
#endif

namespace tirven {

namespace {

// Off in the program: nothing outside test support sets it, whatever the build type.
std::atomic<bool> loopbackHttpAllowed = false;

bool isLoopbackHttp(const QUrl &url)
{
    return url.scheme() == QLatin1StringView("http") && url.host() == QLatin1StringView("127.0.0.1");
}

} // namespace

QUrl builtSiteAddress()
{
    // Set at configure time (TIRVEN_ONLINE_SITE).
    return QUrl(QString::fromLatin1(TIRVEN_ONLINE_SITE));
}

bool siteLetsLoopbackHttpIn(const QUrl &site, const QUrl &url)
{
    // QUrl::port() is -1 when the address names no port, so a site without an explicit one lets
    // nothing in.
    return isLoopbackHttp(site) && site.port() > 0 && isLoopbackHttp(url) && url.port() == site.port();
}

void allowLoopbackHttpForTests(bool allowed)
{
    loopbackHttpAllowed = allowed;
}

void HttpStop::stop()
{
    if (_stopped)
        return;
    // Set before the callback runs, so a repeated call, even from inside it, does nothing.
    _stopped = true;
    if (_onStop)
        _onStop();
}

bool httpSchemeAllowed(const QUrl &url)
{
    if (url.scheme() == QLatin1StringView("https"))
        return true;
    if (!isLoopbackHttp(url))
        return false;
    return loopbackHttpAllowed || siteLetsLoopbackHttpIn(builtSiteAddress(), url);
}

bool httpBodyCutShort(const QByteArray &method, int status, qint64 announcedLength, bool decoded,
                      qint64 received)
{
    const bool bodiless =
        method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
    // With 1000 bytes announced, 600 received counts as cut short and 1000 does not.
    return !bodiless && !decoded && announcedLength >= 0 && received < announcedLength;
}

} // namespace tirven
