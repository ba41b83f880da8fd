/*
 * Settles which online board the game plays on and sets up what talking to it needs. The address
 * comes from the option or, without one, from the setting kept in the data folder. Given an
 * address, DesktopOnline joins an HTTP client to two files named after it, each saved through its
 * own writer.
 */
#include "app/desktop/DesktopOnline.h"

#include <cinttypes>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/base/Json.h"

namespace hop::desktop {

namespace {

// The same address gives the same sixteen hex digits at the next launch, which is how its files
// are found again. The exact text counts, down to a final slash.
std::string FileTag(const std::string& url) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : url) h = (h ^ c) * 1099511628211ull;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, h);
    return buf;
}

}  // namespace

bool IsServerAddress(const std::string& url) {
    const size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
    if (scheme == 0 || url.size() <= scheme || url.size() > 2000) return false;
    for (unsigned char c : url)
        if (c <= ' ' || c >= 127) return false;
    return url[scheme] != '/';
}

std::optional<std::string> ChooseServer(const std::optional<std::string>& option, const std::string& dataDir) {
    engine::FileStorePersistence setting(dataDir, "server.json", "server setting");
    if (option) {
        // "off" is kept as an empty address, which the loader below accepts and turns into no
        // server.
        const std::string url = *option == "off" ? std::string() : *option;
        const engine::Json doc = {{"version", 1}, {"server", url}};
        if (!setting.Save(doc.dump())) engine::Log::Warning("--server: the setting could not be kept for the next launch");
        if (url.empty()) return std::nullopt;
        return url;
    }
    std::string url;
    const engine::LoadResult kept = setting.Load([&url](std::string_view bytes) -> std::string {
        const engine::Json doc = engine::Json::Parse(bytes);
        if (!doc.is_object() || doc.value("version", 0) != 1 || !doc.contains("server") || !doc["server"].is_string())
            return "is not {\"version\":1,\"server\":URL}";
        const std::string v = doc["server"].get<std::string>();
        if (!v.empty() && !IsServerAddress(v)) return "names no http:// or https:// address";
        url = v;
        return {};
    });
    if (kept.status != engine::LoadStatus::Loaded || url.empty()) return std::nullopt;
    return url;
}

// The writers are given the files, so the struct declares the files first: they are built before
// the writers and destroyed after them.
DesktopOnline::DesktopOnline(const std::string& dataDir, const std::string& address)
    : url(address),
      http(address),
      accountFile(dataDir, "online-" + FileTag(address) + ".json", "online board"),
      outboxFile(dataDir, "outbox-" + FileTag(address) + ".json", "online board"),
      account(accountFile),
      outbox(outboxFile) {}

void DesktopOnline::Wait() {
    account.Wait();
    outbox.Wait();
}

}  // namespace hop::desktop
