/*
 * Keeps answers about faces in memory and in a text file that a later process can load. The
 * constructor reads the file and accepts its answers only if the magic line, the environment and
 * the recorded state of each source still match; otherwise the cache starts empty. find() then
 * looks in memory alone, while remember() adds an answer, takes the state of the sources afresh
 * and rewrites the whole file. Writing goes through a temporary file and a rename, so a reader
 * meets either the old contents or the new.
 */
#include "gdi/fonts/face_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string_view>

namespace win16::gdi::fonts {
namespace {

constexpr char kMagic[] = "qm5-faces 1";

// What fontconfig reads besides its files: the variables that choose them.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT",
                                        "HOME",            "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

// An unset variable and an empty one give the same line. The text serves both as the file's header
// and as the input to the hash in its name, so changing its form makes existing files miss.
std::string environmentText() {
    std::string text;
    for (const char* name : kEnvironment) {
        const char* value = std::getenv(name);
        text += std::string(name) + "=" + (value ? value : "") + "\n";
    }
    return text;
}

// Fields are separated by tabs; a field holding a tab or a line break is not kept.
bool plain(const std::string& field) { return field.find_first_of("\t\n") == std::string::npos; }

// Tab-separated fields: a last tab starts no field, nor does an empty line.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    return fields;
}

// The whole field has to be a number: "12x" and an empty field are refused. On failure *value may
// already have been changed, so callers must not use it.
bool readNumber(std::string_view text, int64_t* value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool replaceUnsynced(const std::string& path, const std::string& text) {
    // The temporary file lies beside the target, which keeps the rename within one file system.
    // mkstemp fills in the X's, so two processes writing at once get different files.
    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool written = true;
    for (size_t done = 0; written && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A short write goes round again from where it stopped; a write of 0 bytes counts as
        // failure, which also keeps the loop from running forever.
        written = n > 0;
        if (written) done += size_t(n);
    }
    // close() stands first so that the descriptor is released even after a failed write, and an
    // error it reports also fails the replacement.
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

}  // namespace

FaceCache::FaceCache(std::string path) : path_(std::move(path)) { load(); }

// A path that cannot be examined keeps -1 for both values, so its later appearance shows up as a
// change just as its removal does.
FaceCache::Source FaceCache::stateOf(const std::string& path) {
    Source source{path};
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        source.mtimeNs = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        // A folder is compared by its modification time alone; its size is recorded as 0.
        source.size = S_ISDIR(info.st_mode) ? 0 : int64_t(info.st_size);
    }
    return source;
}

// The file: the magic line, the environment (one NAME=VALUE line each), an
// empty line, then "source", "face" and "none" records.
void FaceCache::load() {
    if (path_.empty()) return;
    const std::string text = readCacheFile(path_);
    // Every record ends its line: a file without its last line break was cut short.
    if (text.empty() || text.back() != '\n') return;
    std::string_view rest = text;
    // Needs a line break somewhere in rest. The check on the last character ensures that for as
    // long as rest is not empty.
    auto nextLine = [&rest] {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return line;
    };
    if (nextLine() != kMagic) return;
    std::string environment;
    for (std::string_view line; !rest.empty() && !(line = nextLine()).empty();) (environment += line) += '\n';
    if (environment != environmentText()) return;
    // Records are gathered in locals and moved into the members only at the end, so a bad record
    // or a changed source halfway through leaves the cache empty rather than half filled.
    std::vector<Source> sources;
    std::map<std::string, std::optional<FaceFile>> answers;
    while (!rest.empty()) {
        std::vector<std::string_view> f = splitTabs(nextLine());
        if (f.size() == 4 && f[0] == "source") {
            Source s{std::string(f[3])};
            if (!readNumber(f[1], &s.mtimeNs) || !readNumber(f[2], &s.size)) return;
            Source now = stateOf(s.path);
            if (now.mtimeNs != s.mtimeNs || now.size != s.size) return;
            sources.push_back(std::move(s));
        } else if (f.size() == 5 && f[0] == "face") {
            int64_t index;
            if (!readNumber(f[2], &index)) return;
            answers[std::string(f[1])] = FaceFile{std::string(f[3]), std::string(f[4]), int(index)};
        } else if (f.size() == 2 && f[0] == "none") {
            answers[std::string(f[1])] = std::nullopt;
        } else {
            return;
        }
    }
    sources_ = std::move(sources);
    answers_ = std::move(answers);
}

// Looks in memory only: the sources are compared with the disk once, in load(), and not again
// here.
std::optional<std::optional<FaceFile>> FaceCache::find(const std::string& question) const {
    auto it = answers_.find(question);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
}

bool FaceCache::remember(const std::string& question, const std::optional<FaceFile>& answer,
                         const std::vector<std::string>& sources) {
    answers_[question] = answer;
    // The face files of earlier answers are watched too, since the rewritten file holds those
    // answers as well. Sorting first is what lets unique() drop repeated paths.
    std::vector<std::string> watched = sources;
    for (const auto& [q, a] : answers_)
        if (a) watched.push_back(a->path);
    std::sort(watched.begin(), watched.end());
    watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
    sources_.clear();
    for (const std::string& path : watched)
        if (plain(path)) sources_.push_back(stateOf(path));
    // The answer is already in answers_ by now, so a cache without a path still serves it for the
    // rest of the process.
    if (path_.empty()) return false;

    std::string text = std::string(kMagic) + "\n" + environmentText() + "\n";
    for (const Source& s : sources_)
        text += "source\t" + std::to_string(s.mtimeNs) + "\t" + std::to_string(s.size) + "\t" + s.path + "\n";
    for (const auto& [q, a] : answers_) {
        // A field with a tab or line break would be split wrongly when read back, so such an
        // answer stays in memory and is left out of the file.
        if (!plain(q) || (a && (!plain(a->family) || !plain(a->path)))) continue;
        if (a) text += "face\t" + q + "\t" + std::to_string(a->index) + "\t" + a->family + "\t" + a->path + "\n";
        else text += "none\t" + q + "\n";
    }
    // A file cut short by a crash loses its last line break, and load() refuses it.
    return replaceCacheFile(path_, text);
}

// A relative XDG_CACHE_HOME is ignored in favour of HOME, and a relative HOME gives no folder, so
// the cache never depends on the working directory.
std::string cacheFolder() {
    std::filesystem::path folder;
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') folder = cache;
    else if (const char* home = std::getenv("HOME"); home && *home == '/') folder = std::filesystem::path(home) / ".cache";
    else return {};
    return (folder / "qm5capture").string();
}

std::string readCacheFile(const std::string& path) {
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        // If the file shrank after its size was taken, or a read failed, only the bytes that
        // arrived are kept.
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

bool replaceCacheFile(const std::string& path, const std::string& bytes) {
    std::error_code ignored;
    // An error here needs no handling of its own: without the folder mkstemp fails and the
    // function returns false.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    return replaceUnsynced(path, bytes);
}

// FaceCache has no lock of its own. openFont() holds engineLock() when its lookup arrives here,
// and a new caller needs the same protection.
FaceCache& keptAnswers() {
    static FaceCache cache(faceCachePath());
    return cache;
}

// The hash only picks the file name. load() compares the full environment text, so two
// environments with equal hashes would still not use each other's answers.
std::string faceCachePath() {
    std::string folder = cacheFolder();
    if (folder.empty()) return {};
    char name[32];
    std::snprintf(name, sizeof name, "faces-%016zx", std::hash<std::string>{}(environmentText()));
    return folder + "/" + name;
}

}  // namespace win16::gdi::fonts
