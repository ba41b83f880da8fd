#pragma once
// Files served as they are: the boards page (built into the program) at /boards/, and the
// browser game's folder (--web-root) at /. All are read once at start and kept with a gzipped
// copy, sent to clients that accept gzip. Pages carry the game's Content-Security-Policy.
#include <map>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace hop::server {

class StaticFiles {
public:
    StaticFiles();  // the boards page
    // Adds every regular file under `dir` (at most 64 MiB in all); throws when it cannot be read.
    void LoadFolder(const std::string& dir);
    void Add(const std::string& path, std::string bytes);
    // False when nothing is kept at the request's path.
    bool Serve(const httplib::Request& req, httplib::Response& res) const;

    static const char* kContentSecurityPolicy;

private:
    struct File {
        std::string type, bytes, gzipped;
    };
    std::map<std::string, File, std::less<>> files_;
};

}  // namespace hop::server
