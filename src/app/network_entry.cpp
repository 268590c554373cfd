// The network module's one export: the table of its network entry points.
#include "platform/network_module.h"

extern "C" Q_DECL_EXPORT const tirven::NetworkModule *tirven_network_module()
{
    static const tirven::NetworkModule module{
        .runHttpExchange = &tirven::runHttpExchange,
        .makeLoopbackHeadServer = &tirven::makeLoopbackHeadServer,
    };
    return &module;
}
