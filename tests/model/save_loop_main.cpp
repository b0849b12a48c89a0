// Saves ever new contents over one file until it is killed: generation g fills the whole file
// with the byte 'A' + g % 26, so a torn file shows as mixed bytes or a wrong length. Prints each
// finished generation on stdout.

#include "model/FileIo.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string target = argv[1];
    const size_t size = std::strtoul(argv[2], nullptr, 10);
    for (unsigned g = 0;; ++g) {
        const std::string bytes(size, static_cast<char>('A' + g % 26));
        std::string error;
        if (!tk880::writeFileAtomically(target, bytes, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        std::printf("%u\n", g);
        std::fflush(stdout);
    }
}
