/*
 * Sorts what a fuzz target throws into allowed refusals and broken properties, and holds the
 * target table and input helpers. An Error is harmless while a decoder is judging raw input, but
 * runTarget turns one that escapes a target into a Violation.
 */
#include "fuzz/fuzz_check.h"

#include "fuzz/fuzz_targets.h"

#include "base/errors.h"

#include <exception>
#include <typeinfo>

namespace tirven::fuzz {

void require(bool condition, const std::string &what)
{
    if (!condition)
        throw Violation(what);
}

// Returns normally only for a refusal; the pointer must not be null. Violation is caught first so
// that a broken property passes on unchanged.
void rethrowAsRefusal(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Violation &) {
        throw;
    } catch (const Error &) {
        // A refusal in the program's own words: what every decoder may do.
    } catch (const std::exception &foreign) {
        throw Violation(std::string("foreign exception ") + typeid(foreign).name() + ": " + foreign.what());
    } catch (...) {
        throw Violation("exception of an unknown type");
    }
}

// The last part keeps any further separators: a, b and c with a limit of 2 give a and the uncut
// rest. There is at least one part, even for empty input.
QList<QByteArray> splitParts(const QByteArray &input, qsizetype maxParts)
{
    static const QByteArray cut = QByteArrayLiteral("\n--8<--\n");
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() + 1 < maxParts) {
        const qsizetype at = input.indexOf(cut, from);
        if (at < 0)
            break;
        parts.append(input.mid(from, at - from));
        from = at + cut.size();
    }
    parts.append(input.mid(from));
    return parts;
}

QString textOf(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

const QList<Target> &targets()
{
#define TIRVEN_FUZZ_ENTRY(name, function) Target{#name, &function},
    // Built once on first use, so the returned reference stays valid between calls.
    static const QList<Target> all{TIRVEN_FUZZ_TARGETS(TIRVEN_FUZZ_ENTRY)};
#undef TIRVEN_FUZZ_ENTRY
    return all;
}

void runTarget(const Target &target, const QByteArray &input)
{
    try {
        target.run(input);
    } catch (...) {
        // The targets check their decoders with `accepts`; what still leaves is either a broken
        // property or an error thrown where no refusal was allowed (a re-encoding, a read-back).
        try {
            // Rethrown inside so that the clauses below can sort it by type.
            std::rethrow_exception(std::current_exception());
        } catch (const Violation &) {
            throw;
        } catch (const Error &error) {
            throw Violation(std::string("error after acceptance: ") + error.what());
        } catch (const std::exception &foreign) {
            throw Violation(std::string("foreign exception ") + typeid(foreign).name() + ": "
                            + foreign.what());
        } catch (...) {
            throw Violation("exception of an unknown type");
        }
    }
}

} // namespace tirven::fuzz
