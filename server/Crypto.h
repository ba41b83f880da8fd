#pragma once
// The few cryptographic pieces the server needs, on OpenSSL: random bytes for tokens and ids,
// SHA-256 to keep tokens only as hashes, HMAC-SHA-256 to sign tickets and derive the daily seeds.
#include <cstdint>
#include <string>
#include <string_view>

namespace hop::server {

// `count` bytes from the system's generator; throws when it fails (the server cannot go on).
std::string RandomBytes(size_t count);
std::string Hex(std::string_view bytes);
std::string Sha256(std::string_view data);  // 32 raw bytes
std::string HmacSha256(std::string_view key, std::string_view data);  // 32 raw bytes
// Compares without an early exit, so the time taken says nothing about where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace hop::server
