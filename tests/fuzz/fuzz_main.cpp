// The libFuzzer entry of one target program; TIRVEN_FUZZ_FUNCTION names the target.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The stores wait on an event loop and run their disk work in Qt's workers. The application
    // is never destroyed: libFuzzer leaves through exit(), after Qt's own statics are gone.
    static QCoreApplication *app = new QCoreApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tirven::fuzz;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        runTarget(Target{TIRVEN_FUZZ_NAME, &TIRVEN_FUZZ_FUNCTION}, input);
    } catch (const Violation &violation) {
        std::fprintf(stderr, "fuzz target %s: %s\n", TIRVEN_FUZZ_NAME, violation.what());
        std::abort();
    }
    return 0;
}
