#pragma once
// In-memory persistence for tests and tools: holds the bytes of the last successful save, counts
// loads and saves, and can be told to fail either. There is one copy only (no backup): a copy that
// the store's check rejects makes Load() report Unreadable, and the bytes are kept as they were.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/store/StorePersistence.h"

namespace engine {

class MemoryStorePersistence final : public StorePersistence {
public:
    MemoryStorePersistence() = default;
    explicit MemoryStorePersistence(std::string bytes) : bytes_(std::move(bytes)) {}

    LoadResult Load(const StoreDocumentCheck& check) override {
        ++loadCount_;
        if (failLoads_) return LoadResult::Failed("memory store: simulated load failure");
        if (!bytes_) return LoadResult::Missing();
        if (check) {
            std::string problem = check(*bytes_);
            if (!problem.empty()) return LoadResult::Failed("memory store: " + problem);
        }
        return LoadResult::Found(*bytes_);
    }

    bool Save(std::string_view bytes) override {
        ++saveAttempts_;
        failing_ = failSaves_;
        if (failSaves_) return false;
        // Into the old copy, with room to spare: a steady run of saves (a counter gaining a digit
        // now and then) reuses its capacity and allocates nothing.
        if (!bytes_) bytes_.emplace();
        if (bytes_->capacity() < bytes.size()) bytes_->reserve(bytes.size() + bytes.size() / 4 + 64);
        bytes_->assign(bytes);
        ++saveCount_;
        return true;
    }

    bool SavesFailing() const override { return failing_; }

    // The stored bytes; empty optional when nothing was ever saved (Load() reports NotFound).
    const std::optional<std::string>& Bytes() const { return bytes_; }
    void SetBytes(std::string bytes) { bytes_ = std::move(bytes); }
    void Clear() { bytes_.reset(); }

    void FailLoads(bool fail) { failLoads_ = fail; }
    void FailSaves(bool fail) { failSaves_ = fail; }

    int LoadCount() const { return loadCount_; }
    int SaveCount() const { return saveCount_; }        // successful saves
    int SaveAttempts() const { return saveAttempts_; }  // including failed ones

private:
    std::optional<std::string> bytes_;
    bool failLoads_ = false;
    bool failSaves_ = false;
    bool failing_ = false;
    int loadCount_ = 0;
    int saveCount_ = 0;
    int saveAttempts_ = 0;
};

}  // namespace engine
