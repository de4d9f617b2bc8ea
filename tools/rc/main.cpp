// win16rc: compiles a module's .def and .rc into the module header source,
// the linker's version script and a depfile for the build.
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

#include "def_parser.h"
#include "emit.h"
#include "file_reader.h"
#include "output_files.h"
#include "rc_parser.h"

namespace {

constexpr const char* kUsage =
    "usage: win16rc --def FILE.def --rc FILE.rc --source OUT.cpp --exports OUT.exports "
    "--depfile OUT.d\n";

// Returns the exit code as well as printing, so each error path in main can be a single return
// statement.
int failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

}  // namespace

// Nothing is written until both inputs have been read and parsed and all three outputs generated
// in memory, so an error in a script leaves the outputs of an earlier build as they were.
int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; i += 2) {
        std::string name = argv[i];
        // Arguments come in pairs: a last option without a value, a name without leading dashes
        // and an option given twice all end in the usage text.
        if (i + 1 >= argc || name.rfind("--", 0) != 0 || options.count(name)) {
            std::fputs(kUsage, stderr);
            return 1;
        }
        options[name] = argv[i + 1];
    }
    const char* required[] = {"--def", "--rc", "--source", "--exports", "--depfile"};
    // The size check is what rejects unknown options: five valid ones plus --foo make 6, while
    // --foo in place of --rc makes 5 but fails the loop.
    bool complete = options.size() == std::size(required);
    for (const char* name : required) complete = complete && options.count(name);
    if (!complete) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::filesystem::path defPath = options["--def"], rcPath = options["--rc"];

    std::optional<std::string> defText = rc::readFileFromDisk(defPath);
    if (!defText) return failure(defPath.string() + ": cannot read file");
    std::optional<std::string> rcText = rc::readFileFromDisk(rcPath);
    if (!rcText) return failure(rcPath.string() + ": cannot read file");

    rc::Result<rc::ModuleDefinition> module = rc::parseModuleDefinition(*defText, defPath.string());
    if (!module) return failure(module.error().text());
    rc::Result<rc::ResourceScript> script = rc::parseResourceScript(*rcText, rcPath);
    if (!script) return failure(script.error().text());

    // The script's dependencies leave out the script itself and the .def, so both are added here;
    // a change to a file missing from the depfile would not trigger a rebuild.
    std::vector<std::filesystem::path> prerequisites = {rcPath, defPath};
    prerequisites.insert(prerequisites.end(), script->dependencies.begin(), script->dependencies.end());
    const std::filesystem::path sourcePath = options["--source"];
    std::string from = defPath.filename().string() + " and " + rcPath.filename().string();
    const rc::OutputFile outputs[] = {
        {sourcePath, rc::moduleHeaderSource(module.value(), script.value(), from)},
        {options["--exports"], rc::versionScript(module.value())},
        {options["--depfile"], rc::depfile(sourcePath, prerequisites)},
    };
    std::string error;
    if (!rc::writeOutputFiles(outputs, error)) return failure(error);
    return 0;
}
