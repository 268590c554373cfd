// When a finished reply still counts as a broken connection.
#include "platform/http_exchange.h"

#include <gtest/gtest.h>

namespace tirven {
namespace {

TEST(HttpBodyCutShort, onlyABodyShorterThanItsAnnouncedLengthCounts)
{
    struct Case {
        const char *what;
        QByteArray method;
        int status;
        qint64 announced;
        bool decoded;
        qint64 received;
        bool cutShort;
    };
    const Case cases[] = {
        {"half of a download", "GET", 200, 1'000, false, 500, true},
        {"nothing of a body", "GET", 200, 10, false, 0, true},
        {"an error page cut short", "POST", 500, 40, false, 12, true},
        {"the whole body", "GET", 200, 1'000, false, 1'000, false},
        {"more than announced (the reader judges)", "GET", 200, 10, false, 11, false},
        {"no length announced", "GET", 200, -1, false, 0, false},
        {"a reply to HEAD", "HEAD", 200, 1'000, false, 0, false},
        {"no content", "DELETE", 204, 5, false, 0, false},
        {"not modified", "GET", 304, 1'000, false, 0, false},
        {"a decoded body", "GET", 200, 1'000, true, 400, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(httpBodyCutShort(c.method, c.status, c.announced, c.decoded, c.received), c.cutShort)
            << c.what;
    }
}

} // namespace
} // namespace tirven
