/*
 * Answers web requests from a map in memory whose keys are URL paths. The constructor fills it
 * with the embedded page under /boards/, and LoadFolder adds a directory tree under /. Both go
 * through Add, which settles the content type and the compressed copy once, so that Serve only
 * looks up an entry and picks a body. The map has no lock, so loading must be over before several
 * threads serve from it.
 */
#include "server/StaticFiles.h"

#include <httplib.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "server/EmbeddedPage.h"

namespace hop::server {

namespace fs = std::filesystem;

// As the game's page declares it (web/page/index.html), sent as a header too.
const char* StaticFiles::kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' blob: data:; "
    "connect-src 'self'; worker-src 'self'; manifest-src 'self'; media-src 'self' blob:; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

namespace {

// Goes by the last extension, dot included and case sensitive: "app.min.js" gives ".js". Unknown
// ones become plain binary data, and as Serve sends nosniff, browsers do not guess a better type.
std::string TypeOf(const std::string& path) {
    const std::string ext = fs::path(path).extension().string();
    if (ext == ".html") return "text/html; charset=utf-8";
    if (ext == ".js" || ext == ".mjs") return "text/javascript; charset=utf-8";
    if (ext == ".css") return "text/css; charset=utf-8";
    if (ext == ".json") return "application/json";
    if (ext == ".webmanifest") return "application/manifest+json";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    if (ext == ".wasm") return "application/wasm";
    return "application/octet-stream";
}

// Compresses in one call. An empty result means failure, which Add takes as having no compressed
// copy.
std::string Gzip(const std::string& in) {
    z_stream z{};
    // 15 is the largest window (32 KiB), and the added 16 asks zlib for a gzip wrapper instead of
    // its own format.
    if (deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound gives the worst-case size, so a single deflate with Z_FINISH has room to
    // finish.
    std::string out(deflateBound(&z, in.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

}  // namespace

StaticFiles::StaticFiles() {
    for (const auto& [path, bytes] : EmbeddedPage()) Add("/boards/" + path, bytes);
}

// The compressed copy must be more than 64 bytes smaller: for 1000 bytes, 935 is kept and 936 is
// not. Adding a path again replaces its entry.
void StaticFiles::Add(const std::string& path, std::string bytes) {
    File f;
    f.type = TypeOf(path);
    std::string gz = Gzip(bytes);
    // Kept only where it saves something (pictures and wasm already compressed stay plain).
    if (!gz.empty() && gz.size() + 64 < bytes.size()) f.gzipped = std::move(gz);
    f.bytes = std::move(bytes);
    files_[path] = std::move(f);
}

void StaticFiles::LoadFolder(const std::string& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw std::runtime_error("--web-root '" + dir + "' is not a folder");
    uintmax_t total = 0;
    // With the error_code forms, a failure ends the loop instead of throwing, and the check after
    // the loop reports it.
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // Sizes are summed before reading, so the file that passes the limit is never loaded.
        // Files under boards/ count too, although they are skipped below.
        total += it->file_size();
        if (total > (64u << 20)) throw std::runtime_error("--web-root '" + dir + "' holds more than 64 MiB");
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        if (!(bytes << in.rdbuf())) throw std::runtime_error("cannot read '" + it->path().string() + "'");
        // For the folder "/srv/web", the file "/srv/web/img/a.png" gives "img/a.png" and is kept
        // as "/img/a.png". The generic form has forward slashes on every platform, as URLs do.
        const std::string rel = fs::relative(it->path(), dir).generic_string();
        if (rel.rfind("boards/", 0) == 0) continue;  // the boards page's place
        Add("/" + rel, bytes.str());
    }
    if (ec) throw std::runtime_error("cannot read --web-root '" + dir + "': " + ec.message());
}

bool StaticFiles::Serve(const httplib::Request& req, httplib::Response& res) const {
    std::string path = req.path;
    // "/boards/" becomes "/boards/index.html"; a path without the final slash is looked up as it
    // is.
    if (!path.empty() && path.back() == '/') path += "index.html";
    auto it = files_.find(path);
    // The response is still untouched here, so the caller can answer in another way.
    if (it == files_.end()) return false;
    const File& f = it->second;
    res.status = 200;
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    // For browsers that do not read frame-ancestors: no other site frames the game or the boards.
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("X-Content-Type-Options", "nosniff");
    // Caches may keep a copy but must ask the server again before using it.
    res.set_header("Cache-Control", "no-cache");
    // One URL has two possible bodies, so a shared cache must not hand the gzipped one to a client
    // that did not ask for it.
    res.set_header("Vary", "Accept-Encoding");
    const std::string accept = req.get_header_value("Accept-Encoding");
    if (!f.gzipped.empty() && accept.find("gzip") != std::string::npos) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(f.gzipped, f.type.c_str());
    } else {
        res.set_content(f.bytes, f.type.c_str());
    }
    return true;
}

}  // namespace hop::server
