// What every fuzz target shares: the one way a target reports a broken property, the rule that
// only the program's own errors may leave a decoder, and the list of targets that both the
// libFuzzer programs (scripts/fuzz) and the corpus replay of the tests run.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>
#include <string>

namespace tirven::fuzz {

/** A property a decoder broke: a crash in all but name. Never one of the program's errors. */
class Violation : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/** Throws Violation with `what` unless `condition` holds. */
void require(bool condition, const std::string &what);

/**
 * Runs `decode` and gives whether it accepted the input. A refusal must be one of the program's
 * own errors (tirven::Error); anything else leaving it is a Violation.
 */
template<class F>
bool accepts(F &&decode);

/** The parts of an input cut at each line "\n--8<--\n", so one input can fill several files. */
[[nodiscard]] QList<QByteArray> splitParts(const QByteArray &input, qsizetype maxParts);

/** Text of the bytes as a clipboard or file would hand it over (bad UTF-8 becomes U+FFFD). */
[[nodiscard]] QString textOf(const QByteArray &bytes);

using TargetFunction = void (*)(const QByteArray &input);

struct Target {
    const char *name;
    TargetFunction run;
};

/** Every target, by the name of its corpus folder. */
[[nodiscard]] const QList<Target> &targets();

/** Runs one input through `target`; a Violation or a foreign exception leaves as Violation. */
void runTarget(const Target &target, const QByteArray &input);

// Helper for `accepts`, out of line so that the catch clauses live in one place.
void rethrowAsRefusal(std::exception_ptr error);

template<class F>
bool accepts(F &&decode)
{
    try {
        decode();
        return true;
    } catch (...) {
        rethrowAsRefusal(std::current_exception());
        return false;
    }
}

} // namespace tirven::fuzz
