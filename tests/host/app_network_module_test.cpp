// The app library and its network module as built: the library starts without any network
// library, and the module it loads later answers on the loopback and runs HTTP exchanges.
#include "platform/network_module.h"

#include "support/fakes/fake_clock.h"
#include "support/sync_wait.h"

#include <QFile>
#include <QLibrary>

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>

using namespace tirven;
using namespace tirven::test;

namespace {

// The DT_NEEDED names of the 64-bit ELF library `path`.
QList<QByteArray> networkModuleNeededLibraries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const auto at = [&bytes](quint64 offset, quint64 size) {
        // Compares the size with what is left after the offset instead of adding the two, since a
        // sum of 64-bit values read from the file could wrap round and pass. In a 100-byte file,
        // 16 bytes at offset 90 fail because only 10 remain.
        return offset <= quint64(bytes.size()) && size <= quint64(bytes.size()) - offset;
    };
    Elf64_Ehdr header{};
    if (!at(0, sizeof header))
        return {};
    std::memcpy(&header, bytes.constData(), sizeof header);
    // The structures below have the 64-bit layout, so a 32-bit library gives an empty list, like a
    // file that cannot be opened.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    const auto section = [&](quint64 index) {
        // A header outside the file stays all zero. Its type is then not SHT_DYNAMIC, so the loop
        // below passes over it.
        Elf64_Shdr s{};
        const quint64 offset = header.e_shoff + index * sizeof s;
        if (at(offset, sizeof s))
            std::memcpy(&s, bytes.constData() + offset, sizeof s);
        return s;
    };
    QList<QByteArray> needed;
    for (quint64 i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr dynamic = section(i);
        if (dynamic.sh_type != SHT_DYNAMIC)
            continue;
        // For a dynamic section, sh_link is the index of the string table that holds its names.
        const Elf64_Shdr strings = section(dynamic.sh_link);
        // Stops at the last whole entry, or earlier if the file ends first. With 16-byte entries,
        // a section of 40 bytes gives those at 0 and 16.
        for (quint64 offset = dynamic.sh_offset;
             offset + sizeof(Elf64_Dyn) <= dynamic.sh_offset + dynamic.sh_size
             && at(offset, sizeof(Elf64_Dyn));
             offset += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry{};
            std::memcpy(&entry, bytes.constData() + offset, sizeof entry);
            // The entry holds an offset into the string table, not the name itself. The copy runs
            // to the next zero byte, and QByteArray keeps one after its data, so a name cut off by
            // the file's end still stops there.
            if (entry.d_tag == DT_NEEDED && at(strings.sh_offset + entry.d_un.d_val, 1))
                needed << QByteArray(bytes.constData() + strings.sh_offset + entry.d_un.d_val);
        }
    }
    return needed;
}

const NetworkModule *loadedNetworkModule()
{
    // Destroying a QLibrary does not unload it, so the returned pointer stays usable after this
    // function ends.
    QLibrary library(QStringLiteral(TIRVEN_NETWORK_MODULE));
    if (!library.load())
        return nullptr;
    const auto entry = reinterpret_cast<NetworkModuleEntry>(library.resolve(kNetworkModuleEntry));
    return entry ? entry() : nullptr;
}

} // namespace

TEST(AppNetworkModule, theAppLibraryNeedsNoNetworkLibraryAndTheModuleDoes)
{
    const QList<QByteArray> app = networkModuleNeededLibraries(QStringLiteral(TIRVEN_APP_LIBRARY));
    // Without this check, an empty list from a failed read would let the loop below pass with
    // nothing examined.
    ASSERT_TRUE(app.contains("libQt6Widgets.so.6")) << "the reader found the app's libraries";
    for (const QByteArray &name : app)
        EXPECT_FALSE(name.contains("Network")) << name.constData();
    EXPECT_TRUE(
        networkModuleNeededLibraries(QStringLiteral(TIRVEN_NETWORK_MODULE)).contains("libQt6Network.so.6"));
}

TEST(AppNetworkModule, servesTheLoopbackAndRunsAnExchangeAgainstIt)
{
    const NetworkModule *module = loadedNetworkModule();
    ASSERT_TRUE(module);
    ASSERT_TRUE(module->runHttpExchange && module->makeLoopbackHeadServer);

    // Declared before the server, as is the list its callback fills, so both are destroyed after
    // it.
    FakeClock clock;
    QList<QByteArray> lines;
    const std::unique_ptr<LoopbackHeadServer> server = module->makeLoopbackHeadServer(
        [&lines](const QByteArray &requestLine) {
            lines << requestLine;
            return QByteArrayLiteral(
                "HTTP/1.1 201 Created\r\nContent-Length: 5\r\nConnection: close\r\n\r\ndone!");
        },
        clock);
    ASSERT_TRUE(server);
    ASSERT_TRUE(server->listen());
    ASSERT_NE(server->port(), 0);

    HttpExchange exchange{.url = QUrl(QStringLiteral("http://127.0.0.1:%1/volta?x=1").arg(server->port())),
                          .clock = &clock};
    QByteArray body;
    HttpBodyReader reader = [&body](int, const QByteArray &piece) {
        body += piece;
        return true;
    };
    const HttpOutcome outcome = syncWait(module->runHttpExchange(std::move(exchange), std::move(reader)));
    EXPECT_EQ(outcome.failure, HttpFailure::none);
    EXPECT_EQ(outcome.status, 201);
    EXPECT_EQ(body, QByteArray("done!"));
    // Stops here on an empty list, before front() is called on it.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.front(), QByteArray("GET /volta?x=1 HTTP/1.1"));

    server->close();
}
