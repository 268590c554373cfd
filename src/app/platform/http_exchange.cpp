#include "platform/http_exchange.h"

namespace tirven {

void HttpStop::stop()
{
    if (_stopped)
        return;
    _stopped = true;
    if (_onStop)
        _onStop();
}

bool httpSchemeAllowed(const QUrl &url)
{
    if (url.scheme() == QLatin1StringView("https"))
        return true;
#ifdef NDEBUG
    return false;
#else
    return url.scheme() == QLatin1StringView("http") && url.host() == QLatin1StringView("127.0.0.1");
#endif
}

bool httpBodyCutShort(const QByteArray &method, int status, qint64 announcedLength, bool decoded,
                      qint64 received)
{
    const bool bodiless =
        method == "HEAD" || (status >= 100 && status < 200) || status == 204 || status == 304;
    return !bodiless && !decoded && announcedLength >= 0 && received < announcedLength;
}

} // namespace tirven
