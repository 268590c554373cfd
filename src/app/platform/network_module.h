// The network module: the code that needs Qt Network (HTTP exchanges, the sign-in's loopback
// server) lives in its own library beside the app's, "app_network.so", which the app loads the
// first time it talks to the network. The start-up then maps no network library at all.
#pragma once

#include "platform/http_exchange.h"
#include "platform/loopback_head_server.h"

namespace tirven {

/** What the module hands the app: its own implementations of the network entry points. */
struct NetworkModule {
    QCoro::Task<HttpOutcome> (*runHttpExchange)(HttpExchange exchange, HttpBodyReader reader) = nullptr;
    std::unique_ptr<LoopbackHeadServer> (*makeLoopbackHeadServer)(LoopbackHeadServer::Answer answer,
                                                                  Clock &clock) = nullptr;
};

/** The module's file name, beside the app library. */
inline constexpr char kNetworkModuleFile[] = "app_network.so";
/** The exported function that gives the module's `const NetworkModule *`. */
inline constexpr char kNetworkModuleEntry[] = "tirven_network_module";
using NetworkModuleEntry = const NetworkModule *(*)();

} // namespace tirven
