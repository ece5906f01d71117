// Writes the synthetic test disc, a raw MODE2/2352 image that kq-game-testdisc
// starts from (the shipped kq-game refuses its boot executable except in the
// runs that skip the identity check). It holds every file and overlay of the
// fixed data set, with the executable's tables at their addresses:
//
//   make_test_disc build/test-disc.bin
//   echo 'disc_image = "test-disc.bin"' > build/kq.test.toml
//   build/bin/kq-game-testdisc --config build/kq.test.toml --tim /ETCNA/TITLE256.TIM
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_disc.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_disc OUT.bin\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const kq::test::Bytes image = kq::test::build_test_disc();
    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    file.close();
    if (!file) {
        std::fprintf(stderr, "make_test_disc: cannot write %s\n", out.string().c_str());
        return 1;
    }
    std::printf("%s: %zu sectors\n", out.string().c_str(), image.size() / 2352);
    return 0;
}
