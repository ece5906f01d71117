// Writes seed inputs for the fuzz targets into a folder: a small disc image,
// a boot executable with its start-up tables, and a save text.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/save_builder.hpp"

namespace {

void write(const std::filesystem::path& path, const kq::test::Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 1;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out);

    kq::test::ExeBuilder exe(0x80120000, 0x1c000, 0x8013b000);
    std::vector<std::string> strings;
    for (int i = 0; i < 23; ++i) strings.push_back("day " + std::to_string(i));
    exe.put_string_table(0x80134860, strings);
    exe.put(0x80135914, std::string("PAUSE"));
    write(out / "exe.bin", exe.build());

    auto disc = kq::test::DiscBuilder()
                    .add_file("/SYSTEM.CNF", kq::test::Bytes(68, 'S'))
                    .add_file("/CHDAT/ALLTIM.TIM", kq::test::Bytes(3000, 'T'))
                    .add_dir("/SOUND/VHB")
                    .build();
    write(out / "disc.bin", disc.image);

    auto save = kq::save::to_json(kq::test::populated_save());
    if (!save) {
        std::fprintf(stderr, "%s\n", save.error().message.c_str());
        return 1;
    }
    write(out / "save.json", *save);
    return 0;
}
