/*
 * Replaces files on disk in two passes: the first writes the content of each file that differs
 * into a pending replacement, the second commits these in order. A failure in the first pass
 * returns before any commit.
 */
#include "output_files.h"

#include <cstring>
#include <vector>

#include "file_reader.h"
#include "qm5/replace_file.h"

namespace rc {

bool writeOutputFiles(std::span<const OutputFile> files, std::string& error) {
    std::vector<qm5::ReplacementFile> pending;
    std::vector<const OutputFile*> changed;
    for (const OutputFile& file : files) {
        // A file that cannot be read gives an empty optional, which never equals the content, so
        // it gets written.
        if (readFileFromDisk(file.path) == file.content) continue;
        qm5::ReplacementFile& replacement = pending.emplace_back();
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.content.data());
        qm5::ReplaceResult written = replacement.create(file.path);
        if (written) written = replacement.write({bytes, file.content.size()});
        if (!written) {
            error = file.path.string() + ": cannot write file: " + std::strerror(written.error);
            return false;
        }
        // Keeps changed[i] paired with pending[i], which the commit loop needs to name the right
        // path.
        changed.push_back(&file);
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        qm5::ReplaceResult committed = pending[i].commit();
        if (!committed) {
            error = changed[i]->path.string() + ": cannot write file: " + std::strerror(committed.error);
            return false;
        }
    }
    return true;
}

}  // namespace rc
