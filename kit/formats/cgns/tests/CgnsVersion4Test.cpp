// Files of CGNS 4 (which the CGNS library of version 3.4 refuses in cg_open), files reached by
// long paths, and damaged files whose node tree makes the HDF5 library crash. Values are checked
// against what the test reads from the files itself through the CGNS node layer, by node path.
#include <gtest/gtest.h>

#include <cgns_io.h>
#include <cgnslib.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/formats/cgns/tests/CgnsTestFiles.h"
#include "kit/formats/cgns/vdm_CGNSVLibInternal.h"
#include "kit/model/connect/vis_IdTran.h"

namespace cgns_version4_test {

namespace {

using namespace cgnstest;

std::string Sample(const char* name)
{
    return std::string(QUENDOR_TESTDATA_DIR) + "/cgns/" + name;
}

// ---------------------------------------------------------------- the test's own reading

// The values of the node at `path` of a file (ADF or HDF5), read as values of the type (the
// node layer's name of it, "R8" or "I8"); empty when the node layer cannot read them.
template <typename T> std::vector<T> NodeValues(const std::string& file, const char* path, const char* type)
{
    std::vector<T> values;
    int fh = 0;
    if (cgio_open_file(file.c_str(), CGIO_MODE_READ, CGIO_FILE_NONE, &fh) != CGIO_ERR_NONE)
        return values;
    double root = 0, id = 0;
    int ndim = 0;
    cgsize_t dims[CGIO_MAX_DIMENSIONS] = {};
    if (cgio_get_root_id(fh, &root) == CGIO_ERR_NONE && cgio_get_node_id(fh, root, path, &id) == CGIO_ERR_NONE &&
        cgio_get_dimensions(fh, id, &ndim, dims) == CGIO_ERR_NONE && ndim >= 1) {
        std::size_t count = 1;
        for (int d = 0; d < ndim; ++d)
            count *= static_cast<std::size_t>(dims[d]);
        values.resize(count);
        if (cgio_read_all_data_type(fh, id, type, values.data()) != CGIO_ERR_NONE)
            values.clear();
    }
    cgio_close_file(fh);
    return values;
}

std::vector<double> NodeReals(const std::string& file, const char* path)
{
    return NodeValues<double>(file, path, "R8");
}

std::vector<long long> NodeInts(const std::string& file, const char* path)
{
    return NodeValues<long long>(file, path, "I8");
}

// A label as the HDF5 layer of the CGNS library takes it: it writes the attribute of its full
// size (33 bytes) from the text given.
std::array<char, CGIO_MAX_LABEL_LENGTH + 1> Label(const char* text)
{
    std::array<char, CGIO_MAX_LABEL_LENGTH + 1> label{};
    std::snprintf(label.data(), label.size(), "%s", text);
    return label;
}

// Writes the version into a file's CGNSLibraryVersion node (as a library of that version
// would have written it).
void StampVersion(const std::string& file, float version)
{
    int fh = 0;
    ASSERT_EQ(cgio_open_file(file.c_str(), CGIO_MODE_MODIFY, CGIO_FILE_NONE, &fh), CGIO_ERR_NONE);
    double root = 0, id = 0;
    ASSERT_EQ(cgio_get_root_id(fh, &root), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_get_node_id(fh, root, "CGNSLibraryVersion", &id), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_write_all_data(fh, id, &version), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_close_file(fh), CGIO_ERR_NONE);
}

// A folder path of about `length` bytes below `top` (made), in pieces of at most 200 bytes.
std::string DeepFolder(const std::string& top, std::size_t length)
{
    std::string folder = top;
    mkdir(folder.c_str(), 0700);
    char piece = 'a';
    while (folder.size() + 1 < length) {
        const std::size_t room = length - folder.size() - 1;
        folder += "/" + std::string(room < 200 ? room : 200, piece++);
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

// The bytes of a file with a zero byte inserted at `at` (its middle by default).
std::string OneByteInserted(const std::string& file, std::size_t at = std::string::npos)
{
    std::string bytes = KitTestReadFile(file);
    bytes.insert(at == std::string::npos ? bytes.size() / 2 : at, 1, '\0');
    return bytes;
}

class CgnsVersion4Test : public CgnsLibFixture
{
protected:
    // The reports so far, for a failure's message.
    std::string said() const
    {
        std::string text;
        for (const KitReport& r : reports())
            text += r.name + ": " + std::to_string(r.code) + " " + r.detail + "\n";
        return text;
    }
    // Every dataset of the open library: its name, data type and values as bytes.
    std::map<std::string, std::vector<unsigned char>> snapshot()
    {
        std::map<std::string, std::vector<unsigned char>> all;
        const int count = numDatasets();
        for (int d = 0; d < count; ++d) {
            char name[VDM_DATASET_NAME] = "";
            std::int64_t length = 0;
            int rows = 0, columns = 0, type = 0;
            vdm_DataFunInqDataset(m_df, d, name, &length, &rows, &columns, &type);
            const int size = type == SYS_DOUBLE || type == SYS_COMPLEX ? 8 : type == SYS_DOUBLECOMPLEX ? 16 : 4;
            std::vector<unsigned char> bytes(static_cast<std::size_t>(length) * static_cast<std::size_t>(size) + 1,
                                             static_cast<unsigned char>(type));
            if (type != SYS_NODATATYPE && length > 0)
                vdm_DataFunReadDataset(m_df, d, bytes.data());
            EXPECT_EQ(vdm_DataFunError(m_df), 0) << name;
            all[name] = bytes;
        }
        return all;
    }
};

// ---------------------------------------------------------------- the samples

// The sample written by CGNS 4.4: its mesh, its sections and its fields, against the file's own
// arrays read by node path.
TEST_F(CgnsVersion4Test, AFileOfCgns44ConvertsWithItsMeshAndResults)
{
    const std::string file = Sample("cgnslib_vers-4400.cgns");
    if (access(file.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent: " << file;
    // The test's reads first: the library's HDF5 objects of the file close with any handle.
    const std::vector<double> x = NodeReals(file, "/Base/Zone 1/GridCoordinates/CoordinateX");
    const std::vector<double> y = NodeReals(file, "/Base/Zone 1/GridCoordinates/CoordinateY");
    const std::vector<double> z = NodeReals(file, "/Base/Zone 1/GridCoordinates/CoordinateZ");
    const std::vector<double> density = NodeReals(file, "/Base/Zone 1/FlowSolution/Density");
    const std::vector<double> pressure = NodeReals(file, "/Base/Zone 1/FlowSolution/Pressure");
    const std::vector<double> version = NodeReals(file, "/CGNSLibraryVersion");
    struct Section
    {
        const char* name;
        int nodes;
        std::vector<long long> range, connectivity;
    };
    std::vector<Section> sections = {{"Elem", 8, {}, {}},
                                     {"InflowElem", 4, {}, {}},
                                     {"OutflowElem", 4, {}, {}},
                                     {"SidewallElem", 4, {}, {}}};
    for (Section& s : sections) {
        s.range = NodeInts(file, ("/Base/Zone 1/" + std::string(s.name) + "/ElementRange").c_str());
        s.connectivity = NodeInts(file, ("/Base/Zone 1/" + std::string(s.name) + "/ElementConnectivity").c_str());
    }
    ASSERT_EQ(version, (std::vector<double>{static_cast<double>(4.4f)}));
    ASSERT_EQ(x.size(), 3213u);
    ASSERT_EQ(density.size(), 3213u);
    ASSERT_EQ(pressure.size(), 3213u);

    ASSERT_EQ(open(file), 0) << said();
    expectNoReport();
    EXPECT_EQ(entities(1), 3213);
    EXPECT_EQ(entities(4), 3776);
    // One zone, no interfaces: node n is vertex n.
    for (int n = 1; n <= 3213; ++n) {
        const Point p = coords(n);
        const std::size_t v = static_cast<std::size_t>(n - 1);
        ASSERT_NEAR(p[0], x[v], 1e-5 * (1 + std::abs(x[v]))) << n;
        ASSERT_NEAR(p[1], y[v], 1e-5 * (1 + std::abs(y[v]))) << n;
        ASSERT_NEAR(p[2], z[v], 1e-5 * (1 + std::abs(z[v]))) << n;
    }
    // Every element of every section on the nodes its connectivity gives, in one part each.
    int e = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        SCOPED_TRACE(sections[s].name);
        ASSERT_EQ(sections[s].range.size(), 2u);
        const long long count = sections[s].range[1] - sections[s].range[0] + 1;
        ASSERT_EQ(sections[s].connectivity.size(), static_cast<std::size_t>(count * sections[s].nodes));
        EXPECT_EQ(partName(static_cast<int>(s) + 1), sections[s].name);
        for (long long k = 0; k < count; ++k) {
            ++e;
            const std::vector<long long> expected(sections[s].connectivity.begin() + k * sections[s].nodes,
                                                  sections[s].connectivity.begin() + (k + 1) * sections[s].nodes);
            const std::vector<int> got = elemNodes(e);
            ASSERT_EQ(std::vector<long long>(got.begin(), got.end()), expected) << e;
            ASSERT_EQ(elemAssoc(3, e), static_cast<int>(s) + 1) << e;
        }
    }
    EXPECT_EQ(e, 3776);
    // Every solution field at every node.
    const std::vector<double> dens = reals("DENS.N:1");
    const std::vector<double> pres = reals("PRES.N:1");
    ASSERT_EQ(dens.size(), 3213u);
    ASSERT_EQ(pres.size(), 3213u);
    for (std::size_t v = 0; v < 3213u; ++v) {
        ASSERT_FLOAT_EQ(static_cast<float>(dens[v]), static_cast<float>(density[v])) << v;
        ASSERT_FLOAT_EQ(static_cast<float>(pres[v]), static_cast<float>(pressure[v])) << v;
    }
    expectLoadedModel();
}

// The samples of CGNS 3.0 and 4.4 hold the same model: every dataset of the one, mesh, sets,
// properties and results, equals the other's, but for the version each names.
TEST_F(CgnsVersion4Test, TheSameModelOfCgns30AndCgns44ReadsTheSame)
{
    const std::string v3 = Sample("cgnslib_vers-3000.cgns");
    const std::string v4 = Sample("cgnslib_vers-4400.cgns");
    if (access(v3.c_str(), R_OK) != 0 || access(v4.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    ASSERT_EQ(open(v3), 0);
    const auto first = snapshot();
    ASSERT_EQ(open(v4), 0) << said();
    const auto second = snapshot();
    close();
    expectNoReport();
    ASSERT_EQ(first.size(), second.size());
    int compared = 0;
    for (const auto& [name, bytes] : first) {
        SCOPED_TRACE(name);
        const auto other = second.find(name);
        ASSERT_NE(other, second.end());
        // The global texts hold the version; the base's descriptive data (its reference state)
        // follow the order of the file's nodes, by name in the file of 3.0 and as written in that
        // of 4.4.
        if (name == "GLOB.HOL.T" || name == "PARAMETER.HOL.T" || name.rfind("SOLN.", 0) == 0)
            continue;
        EXPECT_EQ(bytes, other->second);
        ++compared;
    }
    EXPECT_GT(compared, 5);
}

// The sample of CGNS 4.4 and one of version 3 reached through paths of 250 and of 4,000 bytes
// (the longest the system takes is 4,095): they convert as from their own folder. A missing
// file and a damaged one at such a path fail with a line that names the path as given.
TEST_F(CgnsVersion4Test, FilesAtLongPathsConvert)
{
    const std::string v4 = Sample("cgnslib_vers-4400.cgns");
    const std::string v3 = Sample("block_4x2x3.cgns");
    if (access(v4.c_str(), R_OK) != 0 || access(v3.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    for (const std::size_t length : {std::size_t(250), std::size_t(4000)}) {
        SCOPED_TRACE(length);
        const std::string folder = DeepFolder(path("long"), length - 12);
        const std::string far4 = folder + "/4400.cgns";
        const std::string far3 = folder + "/v3.cgns";
        ASSERT_EQ(symlink(v4.c_str(), far4.c_str()), 0);
        ASSERT_EQ(symlink(v3.c_str(), far3.c_str()), 0);
        ASSERT_GE(far4.size(), length - 2);
        ASSERT_EQ(open(far4), 0) << said();
        EXPECT_EQ(entities(1), 3213);
        EXPECT_EQ(entities(4), 3776);
        EXPECT_EQ(reals("DENS.N:1").size(), 3213u);
        ASSERT_EQ(open(far3), 0) << said();
        EXPECT_EQ(entities(1), 24);
        close();
        expectNoReport();

        const std::string missing = folder + "/missing.cgns";
        const std::string damaged = folder + "/damaged.cgns";
        ASSERT_TRUE(KitTestWriteFile(damaged, OneByteInserted(v4)));
        for (const std::string& bad : {missing, damaged}) {
            EXPECT_EQ(open(bad), SYS_ERROR_FILE);
            ASSERT_EQ(reports().size(), 1u);
            EXPECT_EQ(reports()[0].detail.rfind("filename= " + bad + "\n", 0), 0u) << reports()[0].detail;
            clearReports();
        }
    }
}

// The bound on the names the CGNS library is given: its longest message holding a name, the
// refusal of a newer file, fits its 200-byte buffer with a name of that length.
TEST_F(CgnsVersion4Test, TheLongestNameFitsTheCgnsLibrarysMessages)
{
    const std::string v4 = Sample("cgnslib_vers-4400.cgns");
    if (access(v4.c_str(), R_OK) != 0)
        GTEST_SKIP() << "test data absent";
    // A name of exactly that length, in the system's temporary folder.
    std::string name = "/tmp/quendor-cgns-" + std::to_string(getpid()) + "-";
    ASSERT_LT(name.size(), static_cast<std::size_t>(VDM_CGNSVLIB_LIBNAME));
    name += std::string(VDM_CGNSVLIB_LIBNAME - name.size(), 'x');
    unlink(name.c_str());
    ASSERT_EQ(symlink(v4.c_str(), name.c_str()), 0);
    int fn = 0;
    const int rc = cg_open(name.c_str(), CG_MODE_READ, &fn);
    unlink(name.c_str());
    ASSERT_NE(rc, CG_OK);
    const std::string text = cg_get_error();
    EXPECT_NE(text.find(name), std::string::npos);
    EXPECT_NE(text.find("more recent version"), std::string::npos);
    EXPECT_NE(text.find("read this file."), std::string::npos); // the whole message, nothing cut
    EXPECT_LT(text.size(), 200u);
}

// ---------------------------------------------------------------- damaged files

// HDF5 samples with one byte inserted: in their middle, and in the part of the file of CGNS 3.0
// that holds its root group's links (at byte 360,000), where the HDF5 library, walking the
// root group, frees a pointer it never set: it reports an error where that memory happens to
// hold zeros, and crashes where it holds other bytes (always with glibc's MALLOC_PERTURB_),
// which ends the child process that opens the node tree. Every one fails with a line that
// names the file.
TEST_F(CgnsVersion4Test, ADamagedHdf5FileFailsWithALine)
{
    const struct
    {
        const char* sample;
        std::size_t at;
        bool crashes; // the HDF5 library may crash on it
    } cases[] = {{"cgnslib_vers-3000.cgns", std::string::npos, false},
                 {"cgnslib_vers-4400.cgns", std::string::npos, false},
                 {"cgnslib_vers-3000.cgns", 360000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " at " + std::to_string(c.at));
        const std::string file = Sample(c.sample);
        if (access(file.c_str(), R_OK) != 0)
            GTEST_SKIP() << "test data absent: " << file;
        const std::string damaged = path("damaged.cgns");
        ASSERT_TRUE(KitTestWriteFile(damaged, OneByteInserted(file, c.at)));
        for (const int perturb : {0, 165}) {
            // The child that opens the node tree is a fresh process: the setting reaches it
            // through its environment.
            mallopt(M_PERTURB, perturb);
            if (perturb)
                setenv("MALLOC_PERTURB_", std::to_string(perturb).c_str(), 1);
            const int code = open(damaged);
            unsetenv("MALLOC_PERTURB_");
            mallopt(M_PERTURB, 0);
            EXPECT_EQ(code, SYS_ERROR_FILE);
            ASSERT_EQ(reports().size(), 1u);
            const std::string& detail = reports()[0].detail;
            EXPECT_EQ(reports()[0].name, "vdm_CGNSVLibOpen");
            EXPECT_EQ(detail.rfind("filename= " + damaged + "\n", 0), 0u) << detail;
            // Where the library may crash, which it does depends on what the memory it takes
            // held before: either way the file fails with its line.
            const std::string ending = "): the file is damaged";
            const bool crashed =
                detail.find("\nThe CGNS library ended on the file's node tree (") == damaged.size() + 10 &&
                detail.size() > ending.size() && detail.substr(detail.size() - ending.size()) == ending;
            if (!c.crashes || !crashed)
                EXPECT_EQ(detail.find("\nCGNS Error: "), damaged.size() + 10) << detail;
            // Where it always crashes, the crash ends the child only.
            if (c.crashes && perturb)
                EXPECT_TRUE(crashed) << detail;
            clearReports();
        }
    }
}

// ---------------------------------------------------------------- what later versions add

// A CGNS 4.2 file (written here, then stamped) of two bases with a node of a type version 3.4
// does not know, a family inside a family and a boundary condition whose family is named by its
// path: the unknown nodes are passed over with a warning naming them, the path finds its
// family, and the second base is read when it is entered.
TEST_F(CgnsVersion4Test, NodesOfLaterVersionsArePassedOverWithAWarning)
{
    const std::string file = path("v42.cgns");
    {
        Writer w(file, CG_FILE_HDF5);
        const int B = w.base("Base");
        const int Z = w.block(B, "Block", 2, 2, 2, {0, 0, 0});
        int F = 0, FB = 0, BC = 0;
        ASSERT_EQ(cg_family_write(w.fn, B, "fam", &F), CG_OK);
        ASSERT_EQ(cg_fambc_write(w.fn, B, F, "fbc", BCWall, &FB), CG_OK);
        const cgsize_t range[6] = {1, 1, 1, 1, 2, 2};
        ASSERT_EQ(cg_boco_write(w.fn, B, Z, "side", FamilySpecified, PointRange, 2, range, &BC), CG_OK);
        ASSERT_EQ(cg_goto(w.fn, B, "Zone_t", Z, "ZoneBC_t", 1, "BC_t", BC, "end"), CG_OK);
        ASSERT_EQ(cg_famname_write("fam"), CG_OK);
        const int second = w.base("Second");
        w.block(second, "Other", 2, 3, 2, {0, 0, 0});
    }
    int fh = 0;
    ASSERT_EQ(cgio_open_file(file.c_str(), CGIO_MODE_MODIFY, CGIO_FILE_NONE, &fh), CGIO_ERR_NONE);
    double root = 0, base = 0, id = 0, fam = 0, famname = 0;
    ASSERT_EQ(cgio_get_root_id(fh, &root), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_get_node_id(fh, root, "/Base", &base), CGIO_ERR_NONE);
    for (const char* name : {"P1", "P2"}) {
        ASSERT_EQ(cgio_create_node(fh, base, name, &id), CGIO_ERR_NONE);
        ASSERT_EQ(cgio_set_label(fh, id, Label("ParticleZone_t").data()), CGIO_ERR_NONE);
    }
    ASSERT_EQ(cgio_get_node_id(fh, root, "/Base/fam", &fam), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_create_node(fh, fam, "child", &id), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_set_label(fh, id, Label("Family_t").data()), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_get_node_id(fh, root, "/Base/Block/ZoneBC/side/FamilyName", &famname), CGIO_ERR_NONE);
    const char* famPath = "/Base/fam";
    const cgsize_t length = static_cast<cgsize_t>(std::strlen(famPath));
    ASSERT_EQ(cgio_set_dimensions(fh, famname, "C1", 1, &length), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_write_all_data(fh, famname, famPath), CGIO_ERR_NONE);
    ASSERT_EQ(cgio_close_file(fh), CGIO_ERR_NONE);
    StampVersion(file, 4.2f);

    ASSERT_EQ(open(file), 0) << said();
    EXPECT_EQ(entities(1), 8);
    EXPECT_EQ(entities(4), 1);
    std::vector<std::string> warnings;
    for (const KitReport& r : reports()) {
        EXPECT_EQ(r.code, 0) << r.detail;
        warnings.push_back(r.detail);
    }
    clearReports();
    ASSERT_EQ(warnings.size(), 2u);
    std::sort(warnings.begin(), warnings.end());
    const std::string start = "CGNS 4.2 file " + file + ": ";
    EXPECT_EQ(warnings[0], start + "1 node(s) of type Family_t within a family passed over (families of families "
                                   "came after CGNS 3.4), the first /Base/fam/child");
    EXPECT_EQ(warnings[1], start + "2 node(s) of type ParticleZone_t passed over (a type CGNS 3.4 does not "
                                   "define), the first /Base/P1");
    // The condition of the family named by its path is a wall (zone type 3).
    void* set = nullptr;
    vsy_DictionaryLookup(m_lib->sets, "side", &set);
    ASSERT_NE(set, nullptr);
    int spec = 0;
    vis_IdTranGetSpec(static_cast<vis_IdTran*>(set), &spec);
    EXPECT_EQ(spec, 3);
    // The further base, linked as the first: entered, it is read from the file too.
    const int second = datasetIndex("MESH.L:2");
    ASSERT_NE(second, -1);
    vdm_DataFunLibDataset(m_df, 1, second);
    ASSERT_EQ(vdm_DataFunError(m_df), 0) << said();
    EXPECT_EQ(entities(1), 12);
    EXPECT_EQ(entities(4), 2);
    EXPECT_EQ(partName(1), "Other");
    vdm_DataFunLibDataset(m_df, 2, second);
    EXPECT_EQ(entities(1), 8);
    expectNoReport();
}

// A file of a later major version than 4 is refused with a line that says so.
TEST_F(CgnsVersion4Test, AFileOfVersion5IsRefused)
{
    const std::string file = path("v5.cgns");
    {
        Writer w(file, CG_FILE_HDF5);
        const int B = w.base("Base");
        w.block(B, "Block", 2, 2, 2, {0, 0, 0});
    }
    StampVersion(file, 5.0f);
    EXPECT_EQ(open(file), SYS_ERROR_FILE);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].detail, "filename= " + file + "\nA file of CGNS version 5.00: files up to version 4 are read");
    clearReports();
}

// A family's path resolves to the family only where it names one of the base.
TEST(CgnsFamilyPath, AFamilyOfTheBaseOnly)
{
    struct Case
    {
        const char* path;
        const char* base;
        const char* family; // null: none
    } cases[] = {{"/Base/fam", "Base", "fam"},
                 {"Base/fam", "Base      ", "fam"},
                 {"/Base/fam/sub", "Base", nullptr},
                 {"/Other/fam", "Base", nullptr},
                 {"/Base/", "Base", nullptr},
                 {"/Bas/fam", "Base", nullptr},
                 {"/Basement/fam", "Base", nullptr},
                 {"fam", "Base", nullptr}};
    for (const Case& c : cases) {
        char family[VDM_CGNSVLIB_NAME] = "unchanged";
        EXPECT_EQ(vdm_CGNSVLib_FamilyOfPath(c.path, c.base, family), c.family != nullptr) << c.path;
        EXPECT_STREQ(family, c.family ? c.family : "unchanged") << c.path;
    }
}

} // namespace

} // namespace cgns_version4_test
