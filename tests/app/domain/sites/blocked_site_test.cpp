// The one rule from typed text to a canonical host, with the exact messages the dialog shows.
#include "domain/sites/blocked_site.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include "support/failures.h"

using namespace Qt::StringLiterals;

namespace tirven {
namespace {

// The refusal for text with a blank inside it or longer than 2,048 characters, before the host is
// looked at.
const QString kTypeDomain = u"Digite um domínio, como youtube.com."_s;
// The refusal for a host that breaks the domain rules, whether it was typed alone or came from an
// address.
const QString kPublicDomain = u"Use um domínio público válido, como youtube.com."_s;
// Applies once a scheme was typed: a user name, a port or a scheme other than HTTP and HTTPS.
const QString kAddress = u"Use um endereço HTTP/HTTPS sem porta ou login."_s;
// Applies without a scheme, when the text holds a path, port, user or query mark.
const QString kDomainOnly = u"Use somente o domínio ou cole a URL completa."_s;

// The host, or "!" followed by the message of the refusal.
QString normalizedOrMessage(const QString &text)
{
    // Only FormatError becomes text; another exception leaves the helper and fails the test. An
    // accepted host has no "!", so the two results cannot be confused.
    try {
        return normalizeBlockedSite(text);
    } catch (const FormatError &error) {
        return u"!"_s + error.message();
    }
}

struct SiteCase {
    const char *name;
    QString typed;
    QString expected;
};

TEST(BlockedSite, normalizeAcceptsAndRefusesTheTypedForms)
{
    const QString label63(63, u'a');
    const SiteCase cases[] = {
        {"blanksAndCase", u"  Example.ORG \t"_s, u"example.org"_s},
        {"leadingWww", u"www.example.org"_s, u"example.org"_s},
        {"everyLeadingWww", u"www.www.example.org"_s, u"example.org"_s},
        {"fullAddress", u"https://WWW.Example.org/caminho/x?q=1#frag"_s, u"example.org"_s},
        {"httpAddress", u"http://sub.example.net"_s, u"sub.example.net"_s},
        {"shortest", u"a.co"_s, u"a.co"_s},
        {"innerHyphen", u"x-1.example.org"_s, u"x-1.example.org"_s},
        {"userInAddress", u"https://ana@example.org/"_s, u"!"_s + kAddress},
        {"port", u"http://example.org:8080"_s, u"!"_s + kAddress},
        {"bareColon", u"https://example.org:/x"_s, u"!"_s + kAddress},
        {"ftp", u"ftp://example.org"_s, u"!"_s + kAddress},
        {"pathWithoutScheme", u"example.org/videos"_s, u"!"_s + kDomainOnly},
        {"portWithoutScheme", u"example.org:80"_s, u"!"_s + kDomainOnly},
        {"atWithoutScheme", u"ana@example.org"_s, u"!"_s + kDomainOnly},
        {"queryWithoutScheme", u"example.org?x"_s, u"!"_s + kDomainOnly},
        {"innerBlank", u"exa mple.org"_s, u"!"_s + kTypeDomain},
        {"tooLong", QString(2'045, u'a') + u".org"_s, u"!"_s + kTypeDomain},
        {"empty", u""_s, u"!"_s + kPublicDomain},
        {"allBlank", u"   "_s, u"!"_s + kPublicDomain},
        {"localhost", u"localhost"_s, u"!"_s + kPublicDomain},
        {"local", u"printer.local"_s, u"!"_s + kPublicDomain},
        {"lan", u"intranet.lan"_s, u"!"_s + kPublicDomain},
        {"test", u"site.test"_s, u"!"_s + kPublicDomain},
        {"oneLetterLast", u"example.c"_s, u"!"_s + kPublicDomain},
        {"digitsLast", u"example.123"_s, u"!"_s + kPublicDomain},
        {"hyphenFirst", u"-x.example.org"_s, u"!"_s + kPublicDomain},
        {"hyphenLast", u"x-.example.org"_s, u"!"_s + kPublicDomain},
        {"doubleDot", u"example..org"_s, u"!"_s + kPublicDomain},
        {"trailingDot", u"example.org."_s, u"!"_s + kPublicDomain},
        {"wwwAlone", u"www.com"_s, u"!"_s + kPublicDomain},
        {"nonAscii", u"exemplo.com.br\u00e7"_s, u"!"_s + kPublicDomain},
        {"nonAsciiAddress", u"https://ação.com.br"_s, u"!"_s + kPublicDomain},
        // Whatever top-level domain follows: an address keeps its host as typed.
        {"nonAsciiAddressOtherTld", u"https://bücher.xyz"_s, u"!"_s + kPublicDomain},
        {"wideLetterAddress", u"http://\uff45xample.org"_s, u"!"_s + kPublicDomain},
        {"wideLetter", u"\uff45xample.org"_s, u"!"_s + kPublicDomain},
        {"punycode", u"xn--bcher-kva.de"_s, u"xn--bcher-kva.de"_s},
        {"punycodeAddress", u"https://xn--bcher-kva.de/livros"_s, u"xn--bcher-kva.de"_s},
        {"encodedLetterAddress", u"http://ex%61mple.org"_s, u"example.org"_s},
        {"encodedNonAsciiAddress", u"http://b%c3%bccher.xyz"_s, u"!"_s + kPublicDomain},
        {"emptyAddressHost", u"https://"_s, u"!"_s + kPublicDomain},
        {"label64", QString(64, u'a') + u".org"_s, u"!"_s + kPublicDomain},
        {"label63", label63 + u".org"_s, label63 + u".org"_s},
    };
    for (const SiteCase &c : cases)
        EXPECT_EQ(normalizedOrMessage(c.typed), c.expected) << c.name;
}

TEST(BlockedSite, lengthLimitsFallExactlyOnTheirBounds)
{
    // 2,048 typed characters pass the first check and fail only as a host that is too long.
    const QString typed2048 = QString(2'044, u'a') + u".org"_s;
    // 2,044 + 4 = 2,048 characters. The message tells which check refused the text, so the pair of
    // expectations fixes the bound from both sides.
    EXPECT_EQ(normalizedOrMessage(typed2048), u"!"_s + kPublicDomain);
    EXPECT_EQ(normalizedOrMessage(typed2048 + u'x'), u"!"_s + kTypeDomain);

    // Hosts of 249 and 250 characters, counted after the www label goes: four labels and dots.
    const QString host249 = QString(61, u'a') + u'.' + QString(61, u'b') + u'.' + QString(61, u'c') + u'.'
        + QString(60, u'd') + u".io"_s;
    // 61 + 61 + 61 + 60 letters, three dots between the labels and ".io" make 249. The assertion
    // guards the sum, since the two expectations below depend on it.
    ASSERT_EQ(host249.size(), 249);
    EXPECT_EQ(normalizedOrMessage(u"www."_s + host249), host249);
    // The first label grows to 62, still within the 63 allowed, so the total of 250 is the only
    // reason to refuse.
    EXPECT_EQ(normalizedOrMessage(u"a"_s + host249), u"!"_s + kPublicDomain);
}

// Normalising a second time must change nothing; otherwise a host that was already normalised
// could stop matching itself.
TEST(BlockedSite, canonicalHostsNormaliseToThemselves)
{
    for (const QString &typed : {u"WWW.www.Example.org"_s, u"https://www.a.co/x"_s, u"x-1.example.org"_s}) {
        const QString host = normalizeBlockedSite(typed);
        EXPECT_EQ(normalizeBlockedSite(host), host) << typed.toStdString();
        EXPECT_TRUE(isCanonicalBlockedSite(host)) << typed.toStdString();
    }
    // A host is canonical only if normalising would return it unchanged. For localhost, which
    // normalising refuses with an exception, the answer is a plain false.
    EXPECT_FALSE(isCanonicalBlockedSite(u"Example.org"_s));
    EXPECT_FALSE(isCanonicalBlockedSite(u"www.example.org"_s));
    EXPECT_FALSE(isCanonicalBlockedSite(u"localhost"_s));
}

} // namespace
} // namespace tirven
