#include "backends/web/WebStorePersistence.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "engine/base/Log.h"

namespace engine::web {

namespace {

// localStorage can be missing or refuse (privacy settings, a full quota): each call says so.
// Returns a malloc'd copy of the value, or null; `*state` is 0 found, 1 missing, 2 unavailable.
EM_JS(char*, hs_storage_get, (const char* key, int* state), {
    let v = null;
    try {
        v = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        // HEAP32 is indexed in 32-bit elements, so the byte address is divided by four: address
        // 1024 is element 256.
        HEAP32[state >> 2] = 2;
        return 0;
    }
    if (v === null) {
        HEAP32[state >> 2] = 1;
        return 0;
    }
    HEAP32[state >> 2] = 0;
    const n = lengthBytesUTF8(v) + 1, p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

EM_JS(int, hs_storage_set, (const char* key, const char* value, int length), {
    // The page stops saves when another tab has taken the game over.
    if (Module.hsSavesStopped) return 0;
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value, length));
        return 1;
    } catch (e) {
        return 0;
    }
});

// The JavaScript side allocates with _malloc, so the copy must be released with free, not delete.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

}  // namespace

LoadResult WebStorePersistence::Load(const StoreDocumentCheck& check) {
    heldBack_ = false;
    failing_ = false;
    int state = 0;
    std::unique_ptr<char, FreeDeleter> value(hs_storage_get(key_.c_str(), &state));
    if (state == 1) return LoadResult::Missing();
    if (state == 2) {
        Log::Warning("Store: the browser's storage cannot be read; progress starts afresh and may not be saved");
        failing_ = true;
        return LoadResult::Failed("localStorage is not available");
    }
    std::string bytes(value.get());
    const std::string problem = check ? check(bytes) : std::string();
    if (problem.empty()) return LoadResult::Found(std::move(bytes));

    // Kept aside in the first free slot, so that nothing stored is lost to a bad copy.
    std::string aside;
    bool free = false;
    for (int n = 1; n <= kAsideSlots && !free; ++n) {
        aside = key_ + ".unreadable." + std::to_string(n);
        int s = 0;
        std::unique_ptr<char, FreeDeleter> taken(hs_storage_get(aside.c_str(), &s));
        free = s != 0;
    }
    const bool kept = free && hs_storage_set(aside.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0;
    heldBack_ = !kept;
    Log::Warning("Store: the saved progress in localStorage '" + key_ + "' cannot be read (" + problem + "); " +
                 (kept ? "kept aside as '" + aside + "'"
                       : std::string("it could not be kept aside, so nothing is saved over it")));
    return LoadResult::Failed(problem);
}

bool WebStorePersistence::Save(std::string_view bytes) {
    if (heldBack_) return false;
    failing_ = true;
    if (hs_storage_set(key_.c_str(), bytes.data(), static_cast<int>(bytes.size())) != 0) {
        warnedSave_ = false;
        failing_ = false;
        return true;
    }
    if (!warnedSave_) Log::Warning("Store: the browser's storage refused the progress (switched off or full); it is not saved");
    warnedSave_ = true;
    return false;
}

}  // namespace engine::web
