#include "output_files.h"

#include <unistd.h>

#include <fstream>
#include <vector>

#include "file_reader.h"

namespace rc {

bool writeOutputFiles(std::span<const OutputFile> files, std::string& error) {
    struct Pending {
        std::filesystem::path temporary;
        std::filesystem::path target;
    };
    std::vector<Pending> pending;
    auto discard = [&] {
        std::error_code ignored;
        for (const Pending& p : pending) std::filesystem::remove(p.temporary, ignored);
    };

    for (const OutputFile& file : files) {
        if (readFileFromDisk(file.path) == file.content) continue;
        std::filesystem::path temporary = file.path;
        temporary += ".tmp" + std::to_string(getpid());
        pending.push_back({temporary, file.path});
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << file.content;
        out.close();
        if (!out) {
            error = file.path.string() + ": cannot write file";
            discard();
            return false;
        }
    }
    for (size_t i = 0; i < pending.size(); ++i) {
        std::error_code failed;
        std::filesystem::rename(pending[i].temporary, pending[i].target, failed);
        if (failed) {
            error = pending[i].target.string() + ": cannot write file: " + failed.message();
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(i));
            discard();
            return false;
        }
    }
    return true;
}

}  // namespace rc
