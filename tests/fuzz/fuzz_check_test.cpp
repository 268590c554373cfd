// The rules every target relies on: which exceptions count as a refusal, which as a finding, and
// how one input is cut into the files of a store.

#include "fuzz/fuzz_check.h"

#include "base/errors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace tirven;
using namespace tirven::fuzz;

namespace {

// The cases run from an empty callable through the program's own errors to foreign throws. Only
// the first group may give true and only the second false; a foreign throw never yields a return
// value.
TEST(FuzzCheck, onlyTheProgramsOwnErrorsAreRefusals)
{
    EXPECT_TRUE(accepts([] {}));
    EXPECT_FALSE(accepts([] { throw FormatError(u"Formato de dados inválido."_s); }));
    EXPECT_FALSE(accepts([] { throw TypeError(); }));
    EXPECT_FALSE(accepts([] { throw FileSystemError(u"x"_s, u"/tmp"_s); }));
    // A standard exception is no tirven::Error, so it has to come out converted; a false here
    // would pass off a stray index error as a refusal.
    EXPECT_THROW(accepts([] { throw std::out_of_range("index"); }), Violation);
    // An int has no std::exception base, so the conversion must also cope with thrown values of
    // unrelated types.
    EXPECT_THROW(accepts([] { throw 7; }), Violation);
    // A require that fails inside the callable must get through accepts, or a broken property
    // would count as a refusal.
    EXPECT_THROW(accepts([] { throw Violation("broken"); }), Violation);
}

void fuzzCheckErrorAfterAcceptance(const QByteArray &)
{
    // Inside accepts this error would be a refusal. Thrown from the target's own body it means the
    // program failed on something it had already taken, so runTarget must report it.
    throw FormatError(u"Texto UTF-8 inválido."_s);
}

void fuzzCheckForeign(const QByteArray &)
{
    throw std::bad_alloc();
}

void fuzzCheckQuiet(const QByteArray &)
{
}

TEST(FuzzCheck, whatLeavesATargetIsAFinding)
{
    EXPECT_THROW(runTarget({"error", &fuzzCheckErrorAfterAcceptance}, {}), Violation);
    EXPECT_THROW(runTarget({"foreign", &fuzzCheckForeign}, {}), Violation);
    EXPECT_NO_THROW(runTarget({"quiet", &fuzzCheckQuiet}, {}));
}

TEST(FuzzCheck, splitPartsCutsAtTheMarkerLineUpToTheLimit)
{
    const struct {
        QByteArray input;
        qsizetype maxParts;
        // The last part keeps whatever the limit leaves uncut: four pieces with a limit of 3 give
        // "a", "b" and "c\n--8<--\nd". Empty input gives one empty part, not an empty list, and a
        // marker without its line breaks on both sides cuts nothing.
        QList<QByteArray> parts;
    } cases[] = {
        {"", 3, {""}},
        {"a", 3, {"a"}},
        {"a\n--8<--\nb", 3, {"a", "b"}},
        {"a\n--8<--\nb\n--8<--\nc\n--8<--\nd", 3, {"a", "b", "c\n--8<--\nd"}},
        {"\n--8<--\n", 2, {"", ""}},
        {"a--8<--b", 3, {"a--8<--b"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(splitParts(c.input, c.maxParts), c.parts) << c.input.toStdString();
}

} // namespace
