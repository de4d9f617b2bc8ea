// libswscale picks its vector code when a context is made, from libavutil's
// CPU flags; its AVX2 horizontal scalers gather their pixels, unless the flags
// say gathers are slow. Newer FFmpeg says so itself of AMD's processors up to
// family 25, this one of none. A window's preview, shrunk from each decoded
// picture as it comes, cold in the cache, cost the dialog's thread 0.31 to
// 0.40 s in 5 s of 1080p with the gathering scalers and 0.23 to 0.28 s
// without, on a family-26 EPYC; on a picture warm in the cache the two were
// within 5 %. So the preview's scalers never gather.
#pragma once

#include <functional>

struct SwsContext;

namespace drivers::sources {

// The context `make` makes while the flags say gathers are slow, the flags
// the process's own again afterwards; null where `make` fails.
SwsContext* makeWithoutGathers(const std::function<SwsContext*()>& make);

}  // namespace drivers::sources
