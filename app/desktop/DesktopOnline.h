#pragma once
// The desktop game's way to the online board: which server it plays on, and the parts the game
// session's online service needs (the HTTP worker, the player's account and the outbox of runs,
// each a file of the data folder saved on a writer thread).
//
// The server is `--server URL` (kept in the data folder's server.json for the next launches),
// else the one kept there; `--server off` forgets it. With none, the game plays on the local
// board alone, as before. The account and the outbox are kept per server:
// online-<h>.json and outbox-<h>.json, <h> a hash of the server's address.
#include <memory>
#include <optional>
#include <string>

#include "backends/curl/CurlHttpClient.h"
#include "engine/store/FileStorePersistence.h"
#include "engine/store/StoreWriter.h"

namespace hop::desktop {

// The server to play on, from the option and the data folder's setting (which the option
// updates); nullopt for none. A setting that cannot be saved is logged and used this time.
std::optional<std::string> ChooseServer(const std::optional<std::string>& option, const std::string& dataDir);

// Whether `url` is an address the game can talk to: http:// or https://, a host, no spaces.
bool IsServerAddress(const std::string& url);

struct DesktopOnline {
    DesktopOnline(const std::string& dataDir, const std::string& url);
    // Writes what was handed over (at quit, or when the window is hidden).
    void Wait();

    std::string url;
    engine::curl::CurlHttpClient http;
    engine::FileStorePersistence accountFile, outboxFile;
    engine::StoreWriter account, outbox;
};

}  // namespace hop::desktop
