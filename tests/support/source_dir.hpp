#pragma once
// The folder of a test's source file, from its __FILE__. A compiler cache
// that shortens paths (ccache with a base folder) makes __FILE__ relative to
// the build folder, where the compiler ran; the tests run elsewhere, so such
// a path is taken from the build folder.

#include <filesystem>

namespace kq::test {

inline std::filesystem::path source_dir(const char* file) {
    std::filesystem::path path(file);
    if (path.is_relative()) path = std::filesystem::path(KQ_BUILD_DIR) / path;
    return path.lexically_normal().parent_path();
}

}  // namespace kq::test
