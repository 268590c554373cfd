// The app library's network entry points: each loads the network module beside the library on
// its first call and hands the call on. Linked into the app library only (the module and the
// tests use the implementations themselves), so that the start-up maps no network library.
#include "platform/network_module.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <dlfcn.h>

namespace tirven {

namespace {

// The folder of the library that holds this code.
QString networkLoaderFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&networkLoaderFolder), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

const NetworkModule *loadNetworkModule()
{
    // Stays loaded for the life of the process, like the app library itself.
    QLibrary library(QDir(networkLoaderFolder()).filePath(QString::fromLatin1(kNetworkModuleFile)));
    if (!library.load()) {
        qWarning("%s", qUtf8Printable(library.errorString()));
        return nullptr;
    }
    const auto entry = reinterpret_cast<NetworkModuleEntry>(library.resolve(kNetworkModuleEntry));
    const NetworkModule *module = entry ? entry() : nullptr;
    if (!module || !module->runHttpExchange || !module->makeLoopbackHeadServer) {
        qWarning("%s: no network entry points", kNetworkModuleFile);
        return nullptr;
    }
    return module;
}

const NetworkModule *networkModule()
{
    static const NetworkModule *const module = loadNetworkModule();
    return module;
}

QCoro::Task<HttpOutcome> networkModuleMissing()
{
    co_return HttpOutcome{.failure = HttpFailure::connection};
}

} // namespace

QCoro::Task<HttpOutcome> runHttpExchange(HttpExchange exchange, HttpBodyReader reader)
{
    const NetworkModule *module = networkModule();
    if (!module)
        return networkModuleMissing();
    return module->runHttpExchange(std::move(exchange), std::move(reader));
}

std::unique_ptr<LoopbackHeadServer> makeLoopbackHeadServer(LoopbackHeadServer::Answer answer, Clock &clock)
{
    const NetworkModule *module = networkModule();
    return module ? module->makeLoopbackHeadServer(std::move(answer), clock) : nullptr;
}

} // namespace tirven
