// An owning pointer to a GVariant: the reference is dropped with the pointer.
#pragma once

#include <glib.h>

#include <memory>

namespace platform::desktop {

struct GVariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};

using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;

}  // namespace platform::desktop
