// Opening a video source waits within one budget for a whole acquisition and
// gives up when the host does, also on sources that never ask FFmpeg's
// interrupt callback (a filter graph that drops every frame).
#include "sources/source_waiting.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sources/video_source.h"
#include "video_clips.h"

namespace {

using drivers::sources::FrameSource;
using drivers::sources::openVideoSource;
using drivers::sources::SourceWaiting;
using drivers::sources::VideoRequest;

constexpr int kBoardFps = 25;
constexpr const char* kNoFrameEver = "lavfi:testsrc2=size=64x64,select=0";
constexpr const char* kFramesComing = "lavfi:testsrc2=size=64x64";

// A peer on 127.0.0.1 that takes connections and never says a word.
class SilentPeer {
public:
    SilentPeer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentPeer() { ::close(fd_); }
    std::string url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_ = -1;
    int port_ = 0;
};

std::unique_ptr<FrameSource> open(const std::string& source, int timeoutSeconds, SourceWaiting& waiting,
                                  std::string* why) {
    VideoRequest request;
    request.source = source;
    request.timeoutSeconds = timeoutSeconds;
    return openVideoSource(request, kBoardFps, waiting, why);
}

TEST(SourceWaiting, AnOpenEndsAtItsBudgetOrWhenTheHostGivesUp) {
    SilentPeer peer;
    // A port of its own each: a worker given up on may still be closing the one before.
    auto silentUdp = [] { return "udp://127.0.0.1:" + std::to_string(clips::freePort(SOCK_DGRAM)); };
    struct Case {
        std::string source;
        int timeoutSeconds;
        bool hostGivesUp;
        const char* reason;
    } cases[] = {
        {kNoFrameEver, 1, false, "no frame came within 1 s"},
        {kNoFrameEver, 600, true, "given up on request"},
        {peer.url(), 1, false, "no frame came within 1 s"},
        {peer.url(), 600, true, "given up on request"},
        {silentUdp(), 1, false, "no frame came within 1 s"},
        {silentUdp(), 600, true, "given up on request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + (c.hostGivesUp ? ", the host giving up" : ""));
        // The host gives up from another thread while the open waits, as a signal handler would.
        std::atomic<bool> givenUp{false};
        std::thread host;
        if (c.hostGivesUp)
            host = std::thread([&givenUp] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                givenUp = true;
            });
        SourceWaiting waiting([&givenUp] { return givenUp.load(); });
        std::string why;
        EXPECT_EQ(open(c.source, c.timeoutSeconds, waiting, &why), nullptr);
        EXPECT_EQ(why, c.source + ": " + c.reason);
        if (host.joinable()) host.join();
    }
}

TEST(SourceWaiting, TheOpensOfOneAcquisitionShareItsTimeout) {
    SourceWaiting waiting;
    std::string why;
    EXPECT_EQ(open(kNoFrameEver, 1, waiting, &why), nullptr);
    EXPECT_EQ(open(kFramesComing, 1, waiting, &why), nullptr) << "the first open's wait left nothing for the next";
    EXPECT_EQ(why, std::string(kFramesComing) + ": no frame came within 1 s");
    SourceWaiting nextAcquisition;
    EXPECT_NE(open(kFramesComing, 1, nextAcquisition, &why), nullptr) << why;
}

// The decoder thread is inside one libavfilter call that never returns; the
// close goes on without it.
TEST(SourceWaiting, ALiveSourceWhoseGraphStopsYieldingFramesStillCloses) {
    SourceWaiting waiting;
    std::string why;
    auto source = open("lavfi:testsrc2=size=64x64,select='eq(n,0)'", 5, waiting, &why);
    ASSERT_TRUE(source) << why;
    std::vector<uint8_t> rows(source->frameBytes());
    EXPECT_EQ(source->deliver(0, rows), drivers::sources::Delivery::Frame);
    source.reset();
}

}  // namespace
