// The generic MCI overlay device, "overlay": 640 x 480 video. Its save takes the
// file name alone, so the bitmap form keywords of other drivers are refused.
#pragma once

namespace drivers::overlay {

// Option of its settings section: source=pattern|PATH.
void registerDriver();

}  // namespace drivers::overlay
