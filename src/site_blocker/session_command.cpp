/*
 * Compares the message byte for byte, so "ping" or "STOP " stays Invalid, and leaves the checking
 * of site lists to parseSiteList.
 */
#include "site_blocker/session_command.h"

#include "site_blocker/site_rules.h"

namespace tirven::blocker {

SessionCommand parseSessionCommand(std::string_view message)
{
    SessionCommand command;
    if (message == "PING") {
        command.kind = SessionCommand::Kind::Ping;
    } else if (message == "STOP") {
        command.kind = SessionCommand::Kind::Stop;
    } else if (message.starts_with("SET:")) {
        command.payload = std::string(message.substr(4));
        command.kind = parseSiteList(command.payload, command.sites) ? SessionCommand::Kind::Set
                                                                     : SessionCommand::Kind::BadList;
        // A refused list may still hold the domains read before the refusal, so they are dropped
        // here.
        if (command.kind == SessionCommand::Kind::BadList)
            command.sites.clear();
    }
    return command;
}

} // namespace tirven::blocker
