// Writes seeds of the forging target: forge_seeds OUT_DIR. Each seed is one analysis written by
// the tests' own fixture (several processors, hexahedra, either byte order, with and without
// dies, the processor list and padded numbers), its files joined with their names as the
// target reads them; the first file is the one converted.
#include "MorImportCae/Readers/tests/ForgeFixture.h"
#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string readAll(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char buffer[65536];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: forge_seeds OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    mkdir(out.c_str(), 0755);
    struct Variant
    {
        const char* name;
        const char* input;
        forgefixture::Analysis analysis;
        std::string dataFile;  // written over the input when not empty
    };
    std::vector<Variant> variants;
    forgefixture::Analysis a;
    a.processors = 1;
    a.increments = {0, 10};
    variants.push_back({"one.seed", "p0_billet.don", a});
    a.processors = 2;
    a.hexahedra = true;
    a.bigEndian = true;
    variants.push_back({"hexa-big.seed", "p1_billet00010.fg3", a});
    a.hexahedra = false;
    a.bigEndian = false;
    a.dies = false;
    a.lanceDat = false;
    a.padded = false;
    a.remeshing = false;
    variants.push_back({"plain.seed", "p0_billet.don", a});
    // Inputs that once ended badly: a processor rank beyond the int range, and increments of a
    // work piece that does not remesh whose nodes of one processor move or are one more.
    variants.push_back({"rank.seed", "p0_billet.don", a,
                        ".OBJETS\nNBSD = 1\nNBPROC = 2, RANK = -2147483648\nOBJET1, NOMGEN = p0_billet\n"
                        ".FIN OBJETS\n"});
    a.moved = {1, 10};
    variants.push_back({"moved.seed", "p0_billet.don", a});
    a.moved = {};
    a.recounted = {1, 10};
    variants.push_back({"recounted.seed", "p0_billet.don", a});
    for (const Variant& v : variants)
    {
        const std::string dir = out + "/" + v.name + ".d";
        mkdir(dir.c_str(), 0755);
        if (!forgefixture::writeAnalysis(dir, v.analysis) ||
            (!v.dataFile.empty() && !forgefixture::writeFile(dir + "/" + v.input, v.dataFile)))
            return 1;
        // The converted file first, then the others in directory order.
        std::string seed = std::string(v.input) + "\n" + readAll(dir + "/" + v.input);
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str()))
        {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.' && v.input != std::string(e->d_name))
                    names.push_back(e->d_name);
            closedir(d);
        }
        for (const std::string& name : names)
        {
            seed += fuzz::kFileSeparator + name + "\n" + readAll(dir + "/" + name);
            unlink((dir + "/" + name).c_str());
        }
        unlink((dir + "/" + v.input).c_str());
        rmdir(dir.c_str());
        std::FILE* f = std::fopen((out + "/" + v.name).c_str(), "wb");
        if (!f)
            return 1;
        std::fwrite(seed.data(), 1, seed.size(), f);
        std::fclose(f);
    }
    return 0;
}
