#include "gdi/fonts/glyph_cache.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>

#include "gdi/fonts/face_cache.h"
#include "gdi/fonts/freetype_plugin.h"
#include "gdi/fonts/plugin_loading.h"

namespace win16::gdi::fonts {
namespace {

constexpr std::string_view kMagic = "qm5-glyphs 2\n";
constexpr std::string_view kEnd = "end\n";
// Far above any glyph of a size worth keeping; a larger one means damage.
constexpr int32_t kLargestSide = 4096;

// Fields in the machine's own order and width: the file never leaves it.
struct Writer {
    template <typename T>
    void put(T value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void text(const std::string& s) {
        put(uint32_t(s.size()));
        bytes += s;
    }
    std::string bytes;
};

class Reader {
public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    template <typename T>
    bool get(T& value) {
        if (rest_.size() < sizeof value) return false;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return true;
    }
    bool text(std::string& s) {
        uint32_t n = 0;
        if (!get(n) || rest_.size() < n) return false;
        s.assign(rest_.data(), n);
        rest_.remove_prefix(n);
        return true;
    }
    bool bytes(std::vector<uint8_t>& out, size_t n) {
        if (rest_.size() < n) return false;
        out.assign(rest_.begin(), rest_.begin() + ptrdiff_t(n));
        rest_.remove_prefix(n);
        return true;
    }
    bool literal(std::string_view s) {
        if (!rest_.starts_with(s)) return false;
        rest_.remove_prefix(s.size());
        return true;
    }
    bool done() const { return rest_.empty(); }

private:
    std::string_view rest_;
};

void putDesign(Writer& out, const DesignMetrics& d) {
    for (int value : {d.unitsPerEm, d.winAscent, d.winDescent, d.lineGap, d.hheaAscent, d.hheaDescent,
                      d.avgCharWidth, d.maxAdvance})
        out.put(int32_t(value));
    for (bool flag : {d.fixedPitch, d.serif, d.bold, d.italic, d.scalable}) out.put(uint8_t(flag));
}

bool getDesign(Reader& in, DesignMetrics& d) {
    for (int* value : {&d.unitsPerEm, &d.winAscent, &d.winDescent, &d.lineGap, &d.hheaAscent, &d.hheaDescent,
                       &d.avgCharWidth, &d.maxAdvance}) {
        int32_t v;
        if (!in.get(v)) return false;
        *value = v;
    }
    for (bool* flag : {&d.fixedPitch, &d.serif, &d.bold, &d.italic, &d.scalable}) {
        uint8_t v;
        if (!in.get(v) || v > 1) return false;
        *flag = v == 1;
    }
    return true;
}

void putGlyph(Writer& out, const Glyph& g) {
    for (int value : {g.advance, g.left, g.top, g.width, g.rows}) out.put(int32_t(value));
    out.bytes.append(g.coverage.begin(), g.coverage.end());
}

bool getGlyph(Reader& in, Glyph& g) {
    int32_t v[5];
    for (int32_t& value : v)
        if (!in.get(value)) return false;
    if (v[3] < 0 || v[4] < 0 || v[3] > kLargestSide || v[4] > kLargestSide) return false;
    g.advance = v[0];
    g.left = v[1];
    g.top = v[2];
    g.width = v[3];
    g.rows = v[4];
    return in.bytes(g.coverage, size_t(g.width) * size_t(g.rows));
}

// Fills `bytes` from `offset`; false when the file holds less.
bool readAt(int fd, std::string& bytes, uint64_t offset) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// The file at `path` as it is now (a link followed); empty when it is not there.
std::string pathIdentity(const std::string& path) {
    struct stat state;
    if (path.empty() || ::stat(path.c_str(), &state) != 0) return {};
    return path + "\t" + std::to_string(state.st_size) + "\t" +
           std::to_string(int64_t(state.st_mtim.tv_sec) * 1000000000 + state.st_mtim.tv_nsec);
}

// The file that holds the code at `address`; empty when it cannot be told.
std::string fileIdentity(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    return pathIdentity(info.dli_fname);
}

// FreeType, its plug-in and this library: a new build of any may render
// differently. Told without loading FreeType, which a run served from here
// never does: its library is the file the build linked the plug-in with,
// which an upgrade of FreeType replaces.
std::string rendererIdentity() {
    std::string freetype = pathIdentity(QM5_FREETYPE_FILE);
    std::string plugin = pathIdentity(pluginPath(kFreetypePluginFile));
    std::string self = fileIdentity(reinterpret_cast<const void*>(&rendererIdentity));
    if (freetype.empty() || plugin.empty() || self.empty()) return {};
    return freetype + "\n" + plugin + "\n" + self;
}

}  // namespace

GlyphCache::GlyphCache(std::string path, std::string renderer)
    : path_(std::move(path)), renderer_(std::move(renderer)) {
    load();
}

GlyphCache::FileState GlyphCache::stateOf(const struct stat& info) {
    FileState state;
    state.size = int64_t(info.st_size);
    state.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    state.ctimeNs = int64_t(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    state.inode = uint64_t(info.st_ino);
    return state;
}

GlyphCache::FileState GlyphCache::stateOf(const std::string& file) {
    struct stat info;
    return ::stat(file.c_str(), &info) == 0 ? stateOf(info) : FileState{};
}

std::string GlyphCache::header() const {
    const char* properties = std::getenv("FREETYPE_PROPERTIES");
    Writer out;
    out.bytes = kMagic;
    out.text(renderer_);
    out.text(properties ? properties : "");
    return out.bytes;
}

// The file: the header, the length of the index, the index (every entry
// but its glyphs, with where they lie after it), the end mark, then each
// entry's glyphs. Only the index is read here; the glyphs of a size are read
// when it is first asked for, as a run draws a few of the sizes the file keeps.
void GlyphCache::load() {
    if (path_.empty() || renderer_.empty()) return;
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    if (!loadIndex(fd)) entries_.clear();
    ::close(fd);
}

bool GlyphCache::loadIndex(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0) return false;
    loaded_ = stateOf(info);
    const uint64_t fileSize = uint64_t(info.st_size);
    const std::string expected = header();
    std::string start(expected.size() + sizeof(uint32_t), '\0');
    uint32_t indexLength = 0;
    if (!readAt(fd, start, 0) || !start.starts_with(expected)) return false;
    std::memcpy(&indexLength, start.data() + expected.size(), sizeof indexLength);
    const uint64_t blobs = start.size() + uint64_t(indexLength) + kEnd.size();
    if (blobs > fileSize) return false;
    std::string index(size_t(indexLength) + kEnd.size(), '\0');
    if (!readAt(fd, index, start.size())) return false;

    Reader in(index);
    uint32_t count = 0;
    if (!in.get(count)) return false;
    std::map<std::string, FileState> now;
    for (uint32_t i = 0; i < count; ++i) {
        std::string face;
        int32_t faceIndex, em;
        Entry entry;
        if (!in.text(face) || !in.get(faceIndex) || !in.get(em) || !in.get(entry.state.size) ||
            !in.get(entry.state.mtimeNs) || !in.get(entry.state.ctimeNs) || !in.get(entry.state.inode) ||
            !getDesign(in, entry.design) || !in.get(entry.offset) || !in.get(entry.length))
            return false;
        entry.offset += blobs;
        if (entry.offset > fileSize || entry.length > fileSize - entry.offset) return false;
        auto known = now.find(face);
        if (known == now.end()) known = now.emplace(face, stateOf(face)).first;
        // A face file changed since is dropped; the rest of the file still holds.
        if (known->second == entry.state) entries_[{face, faceIndex, em}] = std::move(entry);
    }
    return in.literal(kEnd) && in.done();
}

// From the file the index came from; null once another has taken its place.
std::shared_ptr<const GlyphSet> GlyphCache::read(const Entry& entry) const {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info;
    std::string bytes(size_t(entry.length), '\0');
    bool same = ::fstat(fd, &info) == 0 && stateOf(info) == loaded_ && readAt(fd, bytes, entry.offset);
    ::close(fd);
    if (!same) return nullptr;
    Reader in(bytes);
    auto set = std::make_shared<GlyphSet>();
    for (Glyph& glyph : *set)
        if (!getGlyph(in, glyph)) return nullptr;
    return in.done() ? set : nullptr;
}

std::optional<DesignMetrics> GlyphCache::design(const std::string& file, int index) const {
    auto it = entries_.lower_bound({file, index, INT_MIN});
    if (it == entries_.end() || std::get<0>(it->first) != file || std::get<1>(it->first) != index)
        return std::nullopt;
    return it->second.design;
}

std::shared_ptr<const GlyphSet> GlyphCache::glyphs(const std::string& file, int index, int em) {
    auto it = entries_.find({file, index, em});
    if (it == entries_.end()) return nullptr;
    Entry& entry = it->second;
    if (!entry.glyphs) entry.glyphs = read(entry);
    if (!entry.glyphs) return nullptr;
    entry.used = true;
    return entry.glyphs;
}

bool GlyphCache::remember(const std::string& file, int index, int em, const DesignMetrics& design,
                          std::shared_ptr<const GlyphSet> glyphs) {
    entries_[{file, index, em}] = Entry{.state = stateOf(file), .design = design, .glyphs = std::move(glyphs), .used = true};
    if (path_.empty() || renderer_.empty()) return false;
    const size_t used = size_t(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.second.used; }));
    if (used > kMostKept) return false;
    // Those of other runs fill what room is left.
    size_t others = std::min(entries_.size() - used, kMostKept - used);
    Writer table, blobs;
    uint32_t count = 0;
    for (const auto& [key, entry] : entries_) {
        if (!entry.used && others == 0) continue;
        std::shared_ptr<const GlyphSet> glyphs = entry.glyphs ? entry.glyphs : read(entry);
        if (!glyphs) continue;
        if (!entry.used) --others;
        ++count;
        const uint64_t offset = blobs.bytes.size();
        for (const Glyph& glyph : *glyphs) putGlyph(blobs, glyph);
        table.text(std::get<0>(key));
        table.put(int32_t(std::get<1>(key)));
        table.put(int32_t(std::get<2>(key)));
        table.put(entry.state.size);
        table.put(entry.state.mtimeNs);
        table.put(entry.state.ctimeNs);
        table.put(entry.state.inode);
        putDesign(table, entry.design);
        table.put(offset);
        table.put(uint64_t(blobs.bytes.size() - offset));
    }
    Writer out;
    out.bytes = header();
    out.put(uint32_t(sizeof count + table.bytes.size()));
    out.put(count);
    out.bytes += table.bytes;
    out.bytes += kEnd;
    out.bytes += blobs.bytes;
    return replaceCacheFile(path_, out.bytes);
}

GlyphCache& renderedFaces() {
    static GlyphCache cache = [] {
        // One file for each copy of this library, so that the copies of a
        // build and of an install do not take turns replacing each other's.
        Dl_info self{};
        std::string folder = cacheFolder();
        if (folder.empty() || !dladdr(reinterpret_cast<const void*>(&rendererIdentity), &self) || !self.dli_fname)
            return GlyphCache({}, {});
        char name[32];
        std::snprintf(name, sizeof name, "glyphs-%016zx", std::hash<std::string>{}(self.dli_fname));
        return GlyphCache(folder + "/" + name, rendererIdentity());
    }();
    return cache;
}

}  // namespace win16::gdi::fonts
