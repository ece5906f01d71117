// The program entry of kq.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    std::printf("usage: %s [options]\n", argv[0]);
    return 0;
}
