// The V4L2 capture devices present, each by its stable name: the
// /dev/v4l/by-id/ name udev gives it where there is one (the same camera keeps
// it whatever order the devices came in), else /dev/videoN.
#pragma once

#include <string>
#include <vector>

namespace qm5sane {

std::vector<std::string> capturingCameras();

}  // namespace qm5sane
