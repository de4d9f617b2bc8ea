// A source whose every frame takes a set time to render: how the board behaves
// on a slow machine or with a heavy video, for trying a host's loop against
// frames that cost more than their period. Set by a driver's `frame-delay`.
#pragma once

#include <chrono>
#include <memory>

#include "sources/frame_source.h"

namespace drivers::sources {

std::unique_ptr<FrameSource> slowedDown(std::unique_ptr<FrameSource> source, std::chrono::milliseconds delay);

}  // namespace drivers::sources
