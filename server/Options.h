#pragma once
// hopscale-server's command line (server/README.md).
#include <string>

#include "server/Server.h"

namespace hop::server {

// False with `error` naming the option on a bad command line; `help` when --help was shown.
bool ParseOptions(int argc, char** argv, ServerConfig& config, std::string& error, bool& help);

}  // namespace hop::server
