#pragma once
// The schema's versions, oldest first. A database records the last version applied (table
// schema_version); at start the server applies the ones after it, each in its own transaction.
// A step is never edited once released: a change is a new step.
#include <string>
#include <vector>

#include "server/SqlConnection.h"

namespace hop::server {

struct Migration {
    int version;
    std::string sqlite, postgres;
};

const std::vector<Migration>& Migrations();

}  // namespace hop::server
