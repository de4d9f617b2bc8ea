// Feeds arbitrary bytes to the board's video path as a video file: the open,
// the decoding of the frames that follow and their conversion into DIB rows,
// at the source's own size and at the board's with bars. Nothing may read or
// write outside its buffers, leak, or take memory past the frame limit (which
// this build lowers so that each input decodes in moments).
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "sources/frame_source.h"
#include "sources/video_decoder.h"

namespace {

using drivers::sources::VideoDecoder;

// The input as a file of its own, read through the file protocol as any clip is.
int inputFile() {
    static int fd = memfd_create("qm5-video-fuzz", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int fd = inputFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) return 0;
    drivers::sources::VideoRequest request;
    request.source = "/proc/self/fd/" + std::to_string(fd);
    request.timeoutSeconds = 2;
    request.loop = false;
    request.standardSize = size % 2 == 1;
    request.boardWidth = 96, request.boardHeight = 72;
    drivers::sources::FramePtr frame = drivers::sources::allocateFrame();
    std::string why;
    std::vector<std::string> notes;
    static const std::atomic<bool> never{false};
    std::unique_ptr<VideoDecoder> decoder =
        VideoDecoder::open(request, std::chrono::steady_clock::now() + std::chrono::seconds(2), never, frame.get(), &why,
                           &notes);
    if (!decoder) return 0;
    std::vector<uint8_t> rows(drivers::sources::rowStride(decoder->width()) * size_t(decoder->height()));
    for (int n = 0; n < 16; ++n) {
        decoder->convert(frame.get(), rows);
        if (decoder->decode(frame.get()) != VideoDecoder::Step::Frame) break;
    }
    return 0;
}
