#include "sources/open_policy.h"
#include "qm5/quoted_name.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

#include <algorithm>
#include <cerrno>

namespace drivers::sources {
namespace {

using NamedBy = SourceTrust::NamedBy;

// Debian 12's FFmpeg demuxers that open further inputs by the names they read:
// playlists and manifests (hls, dash, imf), concat lists, SDP descriptions of
// network streams, and the formats that open a file beside their own (vobsub's
// .sub, mlv's chunks).
constexpr const char* kOpensOthers = "hls,dash,imf,concat,sdp,vobsub,mlv";

bool hasScheme(const SourceTrust& trust, const char* scheme) {
    return std::find(trust.schemes.begin(), trust.schemes.end(), scheme) != trust.schemes.end();
}

}  // namespace

OpenPolicy::OpenPolicy(const SourceTrust& trust, const SourceText& named, std::string url)
    : trust_(trust), named_(named), url_(std::move(url)) {
    // An administrator's URL may be of a scheme no free text may use; it still
    // may not be redirected anywhere its own scheme and the listed ones do not go.
    if (named_.kind == SourceTextKind::Url && !hasScheme(trust_, named_.scheme.c_str()))
        trust_.schemes.push_back(named_.scheme);
}

std::string OpenPolicy::protocolsFor(const SourceText& named, const SourceTrust& trust) {
    switch (named.kind) {
    case SourceTextKind::Pattern:
    case SourceTextKind::File:
    case SourceTextKind::DeviceNode: return "file";
    case SourceTextKind::CaptureDevice: {
        // A forced format reads its name as a file or a URL.
        const SourceText inner = classifySourceText(named.name);
        return inner.kind == SourceTextKind::Url ? protocolsFor(inner, trust) : "file";
    }
    case SourceTextKind::Url: break;
    }
    const std::string& scheme = named.scheme;
    if (scheme == "http" || scheme == "https") {
        if (trust.namedBy == NamedBy::LocalUser) return "http,https,tcp,tls,crypto,httpproxy";
        // HTTP follows redirects itself, through TCP for http and TLS for https:
        // leaving out what the listed schemes do not need keeps it to them.
        std::string list = "tcp";
        if (scheme == "http" || hasScheme(trust, "http")) list += ",http";
        if (scheme == "https" || hasScheme(trust, "https")) list += ",https,tls";
        return list;
    }
    if (scheme == "rtsp" || scheme == "rtsps") return "rtsp,rtsps,rtp,srtp,udp,tcp,tls";
    if (scheme == "rtp") return "rtp,udp";
    if (scheme == "udp") return "udp";
    if (scheme == "tcp") return "tcp";
    if (scheme == "tls") return "tls,tcp";
    // Any other protocol with the transports it may run over.
    return scheme + ",tcp,udp,tls";
}

std::string OpenPolicy::formats() const {
    // Network demuxers that open no file: RTSP and RTP streams are their own format.
    std::string list;
    auto add = [&list](const char* name) {
        if (!list.empty()) list += ',';
        list += name;
    };
    if (named_.kind == SourceTextKind::CaptureDevice) {
        if (const AVInputFormat* forced = av_find_input_format(named_.format.c_str());
            forced && !av_match_list(forced->name, kOpensOthers, ','))
            add(forced->name);
        return list.empty() ? "none" : list;
    }
    if (named_.kind == SourceTextKind::DeviceNode) return "v4l2";
    if (named_.scheme == "rtsp" || named_.scheme == "rtsps") return "rtsp";
    if (named_.scheme == "rtp") add("rtp");
    void* at = nullptr;
    while (const AVInputFormat* format = av_demuxer_iterate(&at)) {
        // Devices and other inputs that open no file are not files' formats;
        // image2 opens each picture of a sequence through the guard.
        const bool readsAFile = !(format->flags & AVFMT_NOFILE) || av_match_list(format->name, "image2", ',');
        if (readsAFile && !av_match_list(format->name, kOpensOthers, ',')) add(format->name);
    }
    return list;
}

void OpenPolicy::applyTo(AVFormatContext* format, AVDictionary** options) {
    av_dict_set(options, "protocol_whitelist", protocolsFor(named_, trust_).c_str(), 0);
    if (trust_.namedBy == NamedBy::LocalUser) return;
    av_dict_set(options, "format_whitelist", formats().c_str(), 0);
    defaultOpen_ = format->io_open;
    format->opaque = this;
    format->io_open = guardedOpen;
}

int OpenPolicy::guardedOpen(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                            AVDictionary** options) {
    // A context of a demuxer's own that copied the guard but not its policy opens nothing.
    auto* policy = static_cast<OpenPolicy*>(format->opaque);
    if (!policy || policy->defaultOpen_ == nullptr || policy->defaultOpen_ == guardedOpen) return AVERROR(EPERM);
    std::string target;
    if (!policy->allows(url, flags, &target)) return AVERROR(EPERM);
    return policy->defaultOpen_(format, pb, target.c_str(), flags, options);
}

bool OpenPolicy::allows(const char* url, int flags, std::string* target) {
    const std::string asked = url ? url : "";
    if (flags & AVIO_FLAG_WRITE) return refusal_ = qm5::quotedName(asked) + ": nothing is written for a SANE client", false;
    // The administrator's own source, as it was named.
    if (trust_.namedBy == NamedBy::Administrator && asked == url_) return *target = asked, true;
    std::string opened, why;
    if (!clientMayOpen(asked, trust_, &opened, &why)) return refusal_ = "an open for a SANE client: " + why, false;
    *target = classifySourceText(asked).kind == SourceTextKind::File ? "file:" + opened : opened;
    return true;
}

}  // namespace drivers::sources
