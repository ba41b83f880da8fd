#pragma once
// The boards page's files (server/page/), built into the program by EmbedPage.cmake.
#include <string>
#include <utility>
#include <vector>

namespace hop::server {

const std::vector<std::pair<std::string, std::string>>& EmbeddedPage();

}  // namespace hop::server
