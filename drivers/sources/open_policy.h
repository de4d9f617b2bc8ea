// What FFmpeg may open for one source. Every source gets the protocols its
// kind needs and no others (a file only the file protocol, a web stream only
// HTTP over TCP and TLS), so that no protocol inside a protocol (subfile:,
// concat:, data:) rides along. A source opened for a SANE client also gets no
// demuxer that opens further inputs by name (playlists, concat lists, SDP
// files), and a guard on every open FFmpeg makes for it, the first included:
// a file only below qm5.conf's folders, links resolved, a URL only of its
// schemes, nothing written.
#pragma once

#include <string>

#include "drivers/source_text.h"

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;

namespace drivers::sources {

// Invariant: while a context carries this policy as its opaque, the policy outlives the context.
class OpenPolicy {
public:
    OpenPolicy(const SourceTrust& trust, const SourceText& named, std::string url);
    OpenPolicy(const OpenPolicy&) = delete;
    OpenPolicy& operator=(const OpenPolicy&) = delete;

    // Onto a context not yet opened, and the options of its avformat_open_input.
    void applyTo(AVFormatContext* format, AVDictionary** options);
    // Why the guard refused an open; empty when it refused none.
    const std::string& refusal() const { return refusal_; }
    // Whether the demuxers were narrowed, which FFmpeg refuses as an invalid argument.
    bool formatsNarrowed() const { return trust_.namedBy != SourceTrust::NamedBy::LocalUser; }

    // The protocols a source of this kind needs, as FFmpeg's list.
    static std::string protocolsFor(const SourceText& named, const SourceTrust& trust);

private:
    static int guardedOpen(AVFormatContext* format, AVIOContext** pb, const char* url, int flags,
                           AVDictionary** options);
    bool allows(const char* url, int flags, std::string* target);
    std::string formats() const;

    SourceTrust trust_;
    SourceText named_;
    std::string url_;  // the source's own, as opened first
    int (*defaultOpen_)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    std::string refusal_;
};

}  // namespace drivers::sources
