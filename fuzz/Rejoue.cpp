// Runs a fuzz target over saved inputs without libFuzzer: every file of the folders (or the files)
// named on the command line, once each.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pDonnees, size_t nTaille);

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    std::vector<fs::path> fichiers;
    for (int i = 1; i < argc; ++i)
    {
        if (fs::is_directory(argv[i]))
        {
            for (const fs::directory_entry& entree : fs::directory_iterator(argv[i]))
            {
                if (entree.is_regular_file())
                {
                    fichiers.push_back(entree.path());
                }
            }
        }
        else
        {
            fichiers.push_back(argv[i]);
        }
    }
    std::sort(fichiers.begin(), fichiers.end());
    for (const fs::path& fichier : fichiers)
    {
        std::ifstream flux(fichier, std::ios::binary);
        const std::vector<uint8_t> donnees{std::istreambuf_iterator<char>(flux),
                                           std::istreambuf_iterator<char>()};
        if (!flux.eof() && flux.fail())
        {
            std::fprintf(stderr, "cannot read %s\n", fichier.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(donnees.data(), donnees.size());
    }
    std::printf("%zu inputs replayed\n", fichiers.size());
    // No input at all means a wrong folder, not a pass.
    return fichiers.empty() ? 1 : 0;
}
