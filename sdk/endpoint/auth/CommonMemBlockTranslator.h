// The public bytes (IMemBlock) over a shared internal block, which it keeps alive; used to hand the
// persisted authorisation state out. Made with count 0 (see RefCounted); immutable once handed out, so
// any thread reads it.
#pragma once

#include <vantor/types/ITypes.h>

#include <memory>
#include <utility>

#include "endpoint/sdk/api/types/RefCounted.h"
#include "qdrt/memory/QDMemBlock.h"

namespace endpoint::auth {

class CommonMemBlockTranslator : public sdk::api::types::RefCounted<vantor::types::IMemBlock> {
public:
    // block may be empty: the translator then holds no bytes.
    explicit CommonMemBlockTranslator(std::shared_ptr<QDMemBlock> block) : block_(std::move(block)) {}

    // Null when there is no block.
    const void* data() const override { return block_ != nullptr ? block_->getData() : nullptr; }
    // 0 when there is no block.
    size_t size() const override { return block_ != nullptr ? block_->getSize() : 0; }

private:
    const std::shared_ptr<QDMemBlock> block_;  // a secure block is wiped when its last owner goes
};

}  // namespace endpoint::auth
