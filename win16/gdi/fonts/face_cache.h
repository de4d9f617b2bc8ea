// The faces fontconfig gave, kept on disk from run to run. Its start-up reads
// every configuration file and the cache of every font folder, which costs a
// dialog more than everything else it does before it shows, while a run asks
// the same few questions every time (without either this cache or the glyph
// cache, a headless capture of the pattern takes twice as long). An answer
// holds while every file and folder it came from (the configuration files, the
// font folders, the places where a user's configuration or fonts would appear,
// the face file itself) is as it was; anything changed, missing, unreadable or
// damaged is a miss, and the face is asked of fontconfig again.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gdi/fonts/face_resolution.h"

namespace win16::gdi::fonts {

class FaceCache {
public:
    // An empty path keeps nothing.
    explicit FaceCache(std::string path);

    // nullopt when the question is not answered here; an answer of nullopt
    // means fontconfig had no face for it.
    std::optional<std::optional<FaceFile>> find(const std::string& question) const;

    // Adds the answer and rewrites the file, which now holds while the files
    // and folders of `sources` and the face files of all its answers are as
    // they are now. False when it cannot be
    // written (the answer is kept in memory all the same).
    bool remember(const std::string& question, const std::optional<FaceFile>& answer,
                  const std::vector<std::string>& sources);

private:
    struct Source {
        std::string path;
        int64_t mtimeNs = -1;  // -1: not there
        int64_t size = -1;
    };
    static Source stateOf(const std::string& path);
    void load();

    std::string path_;
    std::vector<Source> sources_;
    std::map<std::string, std::optional<FaceFile>> answers_;
};

// This process's cache, read from faceCachePath() on first use.
FaceCache& keptAnswers();

// Where this process's cache lives: beside the user's other caches, one file
// per fontconfig environment. Empty when the user has no cache folder.
std::string faceCachePath();

// The folder of the font engine's caches among the user's caches; empty when
// the user has no cache folder.
std::string cacheFolder();

// The whole of a cache file; empty when it cannot be read.
std::string readCacheFile(const std::string& path);

// Puts `bytes` in place of the file at `path` in one step, making its folder
// first. A cache needs no sync: a file cut short by a crash lacks the end its
// reader looks for and is refused. False when it cannot be written.
bool replaceCacheFile(const std::string& path, const std::string& bytes);

}  // namespace win16::gdi::fonts
