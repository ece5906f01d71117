// A stand-in for libFuzzer where the compiler has none: runs every file named
// on the command line, then `--runs N` mutated copies of them (byte flips,
// overwrites with boundary values, cuts and repeats), from a fixed seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The fuzz target linked with this driver defines it; C linkage gives both sides the same symbol
// name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Works on its own copy, so the corpus entry stays as it was, and makes one to eight edits in a
// row, each on the result of the last.
std::vector<std::uint8_t> mutate(std::vector<std::uint8_t> in, std::mt19937& rng) {
    // The remainders below divide by the size, so it must never be zero.
    if (in.empty()) in.push_back(0);
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = rng() % in.size();
        switch (rng() % 6) {
            case 0: in[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
            case 1: in[at] = static_cast<std::uint8_t>(rng()); break;
            case 2: {
                static constexpr std::uint8_t kEdges[] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe};
                in[at] = kEdges[rng() % sizeof kEdges];
                break;
            }
            // Keeps at least one byte, which the next edit's remainder needs.
            case 3: in.resize(at + 1); break;
            case 4: {
                const std::size_t len = std::min<std::size_t>(in.size() - at, 1 + rng() % 64);
                // The chunk is copied out first because insert must not be given iterators into
                // the vector it is growing.
                std::vector<std::uint8_t> chunk(in.begin() + static_cast<std::ptrdiff_t>(at),
                                                in.begin() + static_cast<std::ptrdiff_t>(at + len));
                in.insert(in.begin() + static_cast<std::ptrdiff_t>(rng() % in.size()), chunk.begin(), chunk.end());
                break;
            }
            default:
                // With fewer than four bytes left from here, this edit changes nothing.
                if (at + 4 <= in.size()) {
                    const std::uint32_t v = (rng() % 2) ? 0xffffffffu : static_cast<std::uint32_t>(rng());
                    std::memcpy(in.data() + at, &v, 4);
                }
                break;
        }
    }
    return in;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 0;
    std::vector<std::vector<std::uint8_t>> corpus;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        std::ifstream in(argv[i], std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // With no files named, one empty input still runs and gives the mutations a start; the
    // remainder below also needs a corpus that is not empty.
    if (corpus.empty()) corpus.emplace_back();
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
    std::mt19937 rng(12345);
    for (long r = 0; r < runs; ++r) {
        // Takes the inputs in turn and starts from the unmutated one each time: with 3 inputs, run
        // 7 mutates input 1.
        const auto input = mutate(corpus[static_cast<std::size_t>(r) % corpus.size()], rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu inputs and %ld mutations ran\n", corpus.size(), runs);
    return 0;
}
