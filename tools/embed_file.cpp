// embed_file IN OUT.cpp: writes a C++ source defining kSongData and kSongSize
// (see data/song_data.h) with the bytes of IN.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/c_array.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed_file IN OUT.cpp\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "embed_file: cannot read %s\n", argv[1]);
        return 1;
    }
    // Reads the whole file as bytes. The extra parentheses keep the declaration from being parsed
    // as a function declaration.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "embed_file: cannot write %s\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "#include \"data/song_data.h\"\n\nalignas(8) const uint8_t kSongData[] = {");
    std::fputs(CArray::Values(bytes).c_str(), out);
    std::fprintf(out, "\n};\nconst int32_t kSongSize = %zu;\n", bytes.size());
    // Buffered writes may only fail when the file is flushed at close, so a failed fclose counts
    // as a failure.
    return std::fclose(out) == 0 ? 0 : 1;
}
