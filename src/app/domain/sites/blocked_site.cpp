#include "domain/sites/blocked_site.h"

#include "base/errors.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

constexpr qsizetype kSiteMaxTypedLength = 2'048;
constexpr qsizetype kSiteMaxHostLength = 249;

QString siteTypeDomainText()
{
    return u"Digite um domínio, como "_s + blockedSiteExample() + u'.';
}

QString sitePublicDomainText()
{
    return u"Use um domínio público válido, como "_s + blockedSiteExample() + u'.';
}

const QString kSiteAddressText = u"Use um endereço HTTP/HTTPS sem porta ou login."_s;
const QString kSiteDomainOnlyText = u"Use somente o domínio ou cole a URL completa."_s;

bool siteHasSpace(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

// The host of a typed web address; anything but a plain http(s) address without login or port
// is refused.
QString siteHostOfAddress(const QString &text)
{
    QString authority = text.mid(text.lastIndexOf(u"://"_s) + 3);
    const qsizetype cut = authority.indexOf(QRegularExpression(u"[/#?]"_s));
    if (cut >= 0)
        authority.truncate(cut);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || !url.userInfo().isEmpty()
        || url.port() != -1 || authority.contains(u':'))
        throw FormatError(kSiteAddressText);
    // The host as typed. QUrl would map an internationalised host to ASCII (punycode, or folded
    // wide letters) or back to Unicode depending on its top-level domain, so a non-ASCII host is
    // kept as it is, to be refused like the same host typed without the scheme.
    const QString typedHost = QUrl::fromPercentEncoding(authority.toUtf8());
    if (std::any_of(typedHost.cbegin(), typedHost.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
        return typedHost;
    return url.host(QUrl::EncodeUnicode);
}

bool sitePublicHost(const QString &host)
{
    static const QRegularExpression label(u"^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$"_s);
    static const QRegularExpression last(u"^[a-z]{2,63}$"_s);
    static const QStringList reserved{u"localhost"_s, u"local"_s, u"internal"_s, u"lan"_s,
                                      u"home"_s,      u"test"_s,  u"invalid"_s};
    if (host.size() > kSiteMaxHostLength)
        return false;
    const QStringList labels = host.split(u'.');
    if (labels.size() < 2 || !last.match(labels.last()).hasMatch() || reserved.contains(labels.last()))
        return false;
    return std::all_of(labels.cbegin(), labels.cend(),
                       [](const QString &part) { return label.match(part).hasMatch(); });
}

} // namespace

QString blockedSiteExample()
{
    return u"youtube.com"_s;
}

QString normalizeBlockedSite(const QString &text)
{
    QString t = text.trimmed().toLower();
    if (t.size() > kSiteMaxTypedLength || siteHasSpace(t))
        throw FormatError(siteTypeDomainText());
    if (t.contains(u"://"_s)) {
        t = siteHostOfAddress(t);
    } else if (t.contains(QRegularExpression(u"[/?:#@]"_s))) {
        throw FormatError(kSiteDomainOnlyText);
    }
    // Every leading "www." goes, so a canonical host never starts with it and normalising a
    // canonical host gives it back unchanged.
    while (t.startsWith(u"www."_s))
        t.remove(0, 4);
    if (!sitePublicHost(t))
        throw FormatError(sitePublicDomainText());
    return t;
}

bool isCanonicalBlockedSite(const QString &host)
{
    try {
        return normalizeBlockedSite(host) == host;
    } catch (const FormatError &) {
        return false;
    }
}

} // namespace tirven
