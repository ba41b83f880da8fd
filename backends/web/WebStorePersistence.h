#pragma once
// The store in the browser's localStorage, with the desktop's promises: the whole document is one
// value under one key, so a flush writes all at once (a single setItem either happens or not). A
// value that the store cannot read is reported in the log and kept aside under another key
// ("<key>.unreadable.N"), and the game starts from the defaults; when it cannot be kept (every
// slot taken, the storage full) nothing is saved over it for the rest of the session. Storage that
// is switched off or full is reported and the game goes on without saving (SavesFailing()).
#include <string>

#include "engine/store/StorePersistence.h"

namespace engine::web {

class WebStorePersistence final : public StorePersistence {
public:
    explicit WebStorePersistence(std::string key = "hopscale.store") : key_(std::move(key)) {}

    LoadResult Load(const StoreDocumentCheck& check) override;
    bool Save(std::string_view bytes) override;
    bool SavesFailing() const override { return failing_ || heldBack_; }

    // How many unreadable values are kept aside at most.
    static constexpr int kAsideSlots = 8;

private:
    std::string key_;
    bool warnedSave_ = false;
    bool failing_ = false;
    // A damaged value could not be kept aside: a save would replace it, so none is made.
    bool heldBack_ = false;
};

}  // namespace engine::web
