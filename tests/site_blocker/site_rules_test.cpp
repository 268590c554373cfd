/*
 * Pins down which names are accepted as site domains and how a newline-separated payload becomes a
 * list of them. The first test runs a table through isValidSiteDomain(); the second feeds
 * parseSiteList() payloads at and beyond its limits, reusing one list.
 */
#include "site_blocker/site_rules.h"

#include <gtest/gtest.h>

using namespace tirven::blocker;

TEST(SiteRules, domainsAreAcceptedOrRefusedByTheRules)
{
    struct Case {
        std::string domain;
        bool valid;
    };
    const Case cases[] = {
        {"example.com", true},
        {"www.example.com", false},
        {"a.b", false},
        {"1.example.com", true},
        {"xn--bcher-kva.example", true},
        {"example.c0m", false},
        {"Example.com", false},
        {"example.com.", false},
        {".example.com", false},
        {"example..com", false},
        {"-a.com", false},
        {"a-.com", false},
        {"printer.local", false},
        {"router.lan", false},
        {"my.home", false},
        {"x.test", false},
        {"x.invalid", false},
        {"x.internal", false},
        {"a.localhost", false},
        {"localhost", false},
        {"", false},
        {"exa mple.com", false},
        {"example.com\r", false},
        {std::string(63, 'a') + ".com", true},
        {std::string(64, 'a') + ".com", false},
        // 249 and 250 bytes.
        {std::string(59, 'a') + "." + std::string(60, 'b') + "." + std::string(60, 'c') + "."
             + std::string(63, 'd') + ".com",
         true},
        {std::string(60, 'a') + "." + std::string(60, 'b') + "." + std::string(60, 'c') + "."
             + std::string(63, 'd') + ".com",
         false},
    };
    // Guards the table positions and the arithmetic: 59 + 60 + 60 + 63 letters, three dots between
    // them and ".com" make 249. A row inserted earlier shifts these indexes.
    EXPECT_EQ(cases[25].domain.size(), 249u);
    EXPECT_EQ(cases[26].domain.size(), 250u);
    for (const Case &c : cases)
        EXPECT_EQ(isValidSiteDomain(c.domain), c.valid) << c.domain;
}

TEST(SiteRules, payloadsSplitIntoDistinctDomains)
{
    // Starts non-empty to show that an empty payload succeeds and clears the list.
    std::vector<std::string> list{"left over"};
    ASSERT_TRUE(parseSiteList("", list));
    EXPECT_TRUE(list.empty());
    ASSERT_TRUE(parseSiteList("a.com\nb.com", list));
    EXPECT_EQ(list, (std::vector<std::string>{"a.com", "b.com"}));

    // Newline separates and does not terminate, so a leading, trailing or doubled one leaves an
    // empty entry. A CR or a repeated domain also refuses the whole payload.
    for (const char *refused : {"a.com\n", "a.com\n\nb.com", "a.com\r\nb.com", "a.com\na.com", "\na.com"})
        EXPECT_FALSE(parseSiteList(refused, list)) << refused;

    std::string fifty;
    // The separator goes before each entry but the first, leaving no trailing newline; the 51st
    // domain can then be appended with its own.
    for (int i = 0; i < 50; ++i)
        fifty += (i ? "\n" : "") + std::string("site") + std::to_string(i) + ".com";
    ASSERT_TRUE(parseSiteList(fifty, list));
    EXPECT_EQ(list.size(), 50u);
    EXPECT_FALSE(parseSiteList(fifty + "\nsite50.com", list));

    // 13,001 bytes are refused whatever they hold; 13,000 of valid domains pass the length step.
    std::string big;
    while (big.size() < 13'001)
        big += "a";
    EXPECT_FALSE(parseSiteList(big, list));
}
