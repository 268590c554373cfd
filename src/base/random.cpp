#include "base/random.h"

#include "base/errors.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace tirven {

namespace {

void ensureSodium()
{
    // sodium_init is safe to call more than once, but only the first call does work; a static
    // initialiser runs it once, thread-safely.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw StateError(u"O gerador de números aleatórios não está disponível."_s);
}

} // namespace

QByteArray secureRandomBytes(qsizetype n)
{
    if (n < 0)
        throw RangeError(u"Quantidade de bytes inválida."_s);
    ensureSodium();
    QByteArray bytes(n, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(n));
    return bytes;
}

QString randomHexId(qsizetype bytes)
{
    return QString::fromLatin1(secureRandomBytes(bytes).toHex());
}

} // namespace tirven
