#include "emit.h"

#include <gtest/gtest.h>

namespace {

TEST(Emit, TextsBecomeSafeStringLiterals) {
    rc::ModuleDefinition module;
    module.name = "M";
    module.description = "say \"hi\" \\ \x99?\n";
    std::string source = rc::moduleHeaderSource(module, {}, "m.def and m.rc");
    EXPECT_NE(source.find(R"("say \"hi\" \\ \231\077\012")"), std::string::npos) << source;
    // Empty tables are null pointers with a count of 0, not arrays of no elements.
    EXPECT_NE(source.find("    nullptr,\n    0,\n    nullptr,\n    0,\n};"), std::string::npos) << source;
}

TEST(Emit, DepfileEscapesSpecialCharacters) {
    EXPECT_EQ(rc::depfile("out/h.cpp", {"my dir/a.rc", "x#1.bmp", "cost$.def"}),
              "out/h.cpp: my\\ dir/a.rc x\\#1.bmp cost$$.def\n");
}

}  // namespace
