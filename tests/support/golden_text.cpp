/*
 * Compares a text with a file byte for byte, or rewrites the file in update mode. The helpers for
 * naming and placing actual output, and the update switch, also serve the picture comparison in
 * golden_image.cpp.
 */
#include "support/golden_text.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kq::test {

namespace fs = std::filesystem;

fs::path actual_path(std::string_view name) { return fs::path(KQ_BUILD_DIR) / "golden-actual" / name; }

std::string write_actual(std::string_view name, std::string_view bytes) {
    const fs::path path = actual_path(name);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the stream has to be tested after it to catch a
    // late write error.
    out.close();
    if (!out) return "(could not write " + path.string() + ")";
    return path.string();
}

std::string actual_name(const fs::path& expected) {
    return expected.stem().string() + ".actual" + expected.extension().string();
}

bool updating_goldens() {
    const char* update = std::getenv("KQ_UPDATE_GOLDEN");
    // Only the exact value "1" switches updating on; "0", "true" or an empty value still compare.
    return update != nullptr && std::string_view(update) == "1";
}

testing::AssertionResult matches_golden_text(const fs::path& expected, std::string_view actual) {
    if (updating_goldens()) {
        std::ofstream out(expected, std::ios::binary | std::ios::trunc);
        out.write(actual.data(), static_cast<std::streamsize>(actual.size()));
        out.close();
        if (!out) return testing::AssertionFailure() << "cannot write " << expected;
        return testing::AssertionSuccess() << "wrote " << expected;
    }
    std::ifstream in(expected, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that did not open leaves the text empty, which would equal an empty output; is_open
    // keeps that case a failure.
    if (in.is_open() && text.str() == actual) return testing::AssertionSuccess();
    const std::string written = write_actual(actual_name(expected), actual);
    return testing::AssertionFailure() << "the output differs from " << expected.string() << "; the actual output is "
                                       << written;
}

}  // namespace kq::test
