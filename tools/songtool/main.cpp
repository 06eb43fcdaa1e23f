#include <cstdio>

int main() {
    std::fprintf(stderr, "songtool: not built yet\n");
    return 2;
}
