// Coverage for libFuzzer in a build with g++, which can only call a function
// at every edge (-fsanitize-coverage=trace-pc): each call counts the pair of
// the previous and the current place in a table that is handed to libFuzzer
// as its 8-bit counters. libFuzzer's own trace-pc hook refuses to run, so the
// build links a copy of libFuzzer in which that hook is weak. The comparison
// hooks libFuzzer has no use for (floating point) do nothing; the others are
// weak here and libFuzzer's own take over. This file is built without
// instrumentation.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop) __attribute__((weak));

namespace {

constexpr std::size_t kCounters = std::size_t{1} << 16;
std::uint8_t counters[kCounters];
std::uintptr_t previous = 0;

__attribute__((constructor)) void register_counters() {
    if (__sanitizer_cov_8bit_counters_init) __sanitizer_cov_8bit_counters_init(counters, counters + kCounters);
}

}  // namespace

extern "C" void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    const std::uintptr_t here = (pc * 0x9e3779b97f4a7c15ull) >> 48;
    ++counters[(here ^ previous) & (kCounters - 1)];
    previous = here >> 1;
}

#define KQ_WEAK_HOOK extern "C" __attribute__((weak))
KQ_WEAK_HOOK void __sanitizer_cov_trace_cmp1(std::uint8_t, std::uint8_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_cmp2(std::uint16_t, std::uint16_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_cmp4(std::uint32_t, std::uint32_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_cmp8(std::uint64_t, std::uint64_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_const_cmp1(std::uint8_t, std::uint8_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_const_cmp2(std::uint16_t, std::uint16_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_const_cmp4(std::uint32_t, std::uint32_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_const_cmp8(std::uint64_t, std::uint64_t) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_switch(std::uint64_t, std::uint64_t*) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_cmpf(float, float) {}
KQ_WEAK_HOOK void __sanitizer_cov_trace_cmpd(double, double) {}
