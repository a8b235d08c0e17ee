// The OpenFOAM library's model writer: the volume cells of a kit model as a case skeleton
// (system/controlDict and constant/polyMesh with points, faces, owner, neighbour, boundary
// and cellSet files) in the output directory the library was opened with (status 2).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/openfoam/vdm_OpenFOAMLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

const char* const kWrite = "vdm_OpenFOAMLibWriteModel";

// Elements whose topology shape is 4 through 7 or 9 become cells; every other shape is skipped
// when cells are numbered.
bool IsCell(int shape)
{
    return (shape >= 4 && shape <= 7) || shape == 9;
}

// A face's key: its three smallest corner nodes, ascending.
void FaceKey(const int* corners, int n, int key[3])
{
    // At most 64 corners are sorted, and with fewer than three corners the missing key entries are
    // 0. For example, corners 9 4 7 2 give key 2 4 7, so one face seen from both of its cells
    // yields the same key whatever its corner order.
    int sorted[64];
    const int m = std::min(n, 64);
    std::copy(corners, corners + m, sorted);
    std::sort(sorted, sorted + m);
    for (int k = 0; k < 3; ++k)
        key[k] = k < m ? sorted[k] : 0;
}

// A face found while walking the cells' faces. A face met from two cells is interior, with both
// owner and neighbour set; a face met from one cell keeps neighbour 0 and is a boundary face.
struct Face
{
    std::vector<int> nodes; // node indices, from 1
    int owner = 0;          // cell numbers from 1
    int neighbour = 0;
    int number = 0;         // face number from 1 (interior first)
    bool assigned = false;  // a boundary face already given to a patch
};

// A boundary patch built from one face set or element set, or the final catch-all patch. Its type
// code is turned into the boundary type word by writeMesh.
struct Patch
{
    std::string name;
    int type = 0;
    std::vector<int> faces; // indices into the face list
};

// Path separators and parent references made harmless in a name that becomes a file name.
std::string SafeFileName(const std::string& name)
{
    // Separators and colons become underscores first, so the later scan only has to deal with
    // dots.
    std::string out;
    for (char c : name)
        out += c == '/' || c == '\\' || c == ':' ? '_' : c;
    // An empty name, "." or ".." gets a leading underscore. For example, ".." becomes "_.." here
    // and then "___" after the loop below.
    if (out.empty() || out == "." || out == "..")
        out = "_" + out;
    std::size_t at = 0;
    // Each ".." pair is replaced and the search resumes at the same position; for example, "a...b"
    // becomes "a__.b".
    while ((at = out.find("..", at)) != std::string::npos)
        out.replace(at, 2, "__");
    return out;
}

// Spaces, colons and dots become underscores, so the written patch name holds none of them.
std::string PatchName(std::string name)
{
    for (char& c : name)
        if (c == ' ' || c == ':' || c == '.')
            c = '_';
    return name;
}

// Holds the element-to-cell numbering, the face list and the patches across the steps. buildFaces
// must run first, then patches, then writeMesh and writeSets, since each one reads what the one
// before filled in.
class Writer
{
public:
    Writer(vdm_OpenFOAMLib* lib, vis_Connect* c) : m_lib(lib), m_c(c) {}

    bool makeDirectory(const std::string& path)
    {
        // A nonzero flag after the check leads to a creation attempt, and a nonzero flag after
        // that counts as failure.
        int flag = 1;
        vsy_DirCheck(path.c_str(), &flag);
        if (flag != 0)
            vsy_DirCreate(path.c_str(), &flag);
        if (flag != 0)
            return fail("Unable to create directory= " + path);
        return true;
    }

    // Opens a file and writes its banner and header; null after the report.
    std::FILE* open(const std::string& path, const char* cls, const std::string& object, bool set = false)
    {
        // The header names the given class and object; set adds the location line that the cellSet
        // files carry.
        std::FILE* f = vsy_FileOpen(path.c_str(), "w");
        if (!f) {
            fail("Unable to create file= " + path);
            return nullptr;
        }
        std::fputs("/*--------------------------------*- C++ -*----------------------------------*\\\n"
                   "| =========                 |                                                 |\n"
                   "| \\      /  F ield         | OpenFOAM: The Open Source CFD Toolbox           |\n"
                   "|  \\    /   O peration     | Version:  2.0                                   |\n"
                   "|   \\  /    A nd           | Web:      www.openfoam.com                      |\n"
                   "|    \\/     M anipulation  |                                                 |\n"
                   "\\*---------------------------------------------------------------------------*/\n",
                   f);
        std::fprintf(f, "FoamFile\n{\n    version     2.0;\n    format      ascii;\n    class       %s;\n", cls);
        if (set)
            std::fputs("    location    \"constant/polyMesh/sets\";\n", f);
        std::fprintf(f, "    object      %s;\n}\n", object.c_str());
        std::fputs("// * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * //\n\n", f);
        return f;
    }

    bool close(std::FILE* f, const std::string& path)
    {
        // A stream error from any earlier write is caught here as well as a failing fclose, so a
        // partly written file is still reported; the file is closed in either case.
        const bool failed = std::ferror(f) != 0;
        if (std::fclose(f) != 0 || failed)
            return fail("Unable to create file= " + path);
        return true;
    }

    bool fail(const std::string& text)
    {
        // Records SYS_ERROR_FILE in the library and reports the text; it returns false so callers
        // can return its result directly.
        m_lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReport(kWrite, SYS_ERROR_FILE, text.c_str());
        return false;
    }

    // The corner nodes (indices) of an element's face (type 3) or of the element (type 4):
    // the connectivity gives their positions in the element's node list.
    int corners(int type, int e, int no, int* out)
    {
        int n = 0;
        // n is the corner count; anything above 64 is refused because every caller passes a
        // 64-entry buffer.
        vis_ConnectElemCorn(m_c, type, e, no, &n, out);
        if (n <= 0 || n > 64)
            return 0;
        // The element's node list is fetched once for all its faces.
        if (m_nodesOf != e) {
            // m_nodes is sized by buildFaces to the largest element node count plus 64, so
            // buildFaces must have run before any corners call.
            vis_ConnectElemNode(m_c, e, &m_count, m_nodes.data());
            m_nodesOf = e;
        }
        const int count = m_count;
        // Each corner is a 1-based position in the element's node list, mapped here to its node
        // index; for example, corner 3 of an element with nodes 10 11 12 13 gives 12. One position
        // outside 1..count voids the whole face.
        for (int k = 0; k < n; ++k) {
            if (out[k] < 1 || out[k] > count)
                return 0;
            out[k] = m_nodes[static_cast<std::size_t>(out[k] - 1)];
        }
        return n;
    }

    // Numbers the cells, then walks every face of each cell and merges faces with the same key. It
    // returns false only when the hash table cannot be made or reports an error.
    bool buildFaces(int numelem)
    {
        int maxnode = 0;
        vis_ConnectMaxElemNode(m_c, &maxnode);
        m_nodes.assign(static_cast<std::size_t>(maxnode > 0 ? maxnode : 1) + 64, 0);
        // Index 0 is unused, so a 1-based element number indexes the vector directly.
        m_cell.assign(static_cast<std::size_t>(numelem) + 1, 0);
        int cells = 0;
        for (int e = 1; e <= numelem; ++e) {
            int shape = 0, maxi = 0, maxj = 0, maxk = 0;
            vis_ConnectTopology(m_c, e, &shape, &maxi, &maxj, &maxk);
            // Cells are numbered 1, 2, ... in element order; for example, elements 1 (a cell), 2
            // (not a cell) and 3 (a cell) get 1, 0 and 2.
            if (IsCell(shape))
                m_cell[static_cast<std::size_t>(e)] = ++cells;
        }
        m_numCells = cells;
        // With no cells, no table is made, and the caller stops before writing anything.
        if (cells == 0)
            return true;
        m_table = vsy_IntVHashBegin();
        if (!m_table)
            return false;
        // The key length 3 matches FaceKey; four times the element count is passed as the size.
        vsy_IntVHashDef(m_table, 3, 4 * numelem);
        int corners[64];
        for (int e = 1; e <= numelem; ++e) {
            const int cell = m_cell[static_cast<std::size_t>(e)];
            if (cell == 0)
                continue;
            int faces = 0;
            vis_ConnectElemNum(m_c, 3, e, &faces);
            for (int f = 1; f <= faces; ++f) {
                const int n = this->corners(3, e, f, corners);
                // Faces with fewer than three corners, including faces that corners rejected, are
                // left out of the mesh.
                if (n < 3)
                    continue;
                int key[3];
                FaceKey(corners, n, key);
                int found = 0;
                vsy_IntVHashLookup(m_table, key, &found);
                // For a key seen before, a second, different cell becomes the neighbour; a further
                // sighting, or the owner again, changes nothing.
                if (found > 0) {
                    Face& face = m_faces[static_cast<std::size_t>(found - 1)];
                    if (face.neighbour == 0 && face.owner != cell)
                        face.neighbour = cell;
                    continue;
                }
                Face face;
                face.nodes.assign(corners, corners + n);
                face.owner = cell;
                m_faces.push_back(std::move(face));
                // The table stores the face's position plus one, so a found value of 0 means no
                // such face.
                vsy_IntVHashInsert(m_table, key, static_cast<int>(m_faces.size()));
            }
        }
        if (vsy_ObjectError(m_table))
            return false;
        // Interior faces in creation order, then the boundary faces patch by patch.
        int number = 0;
        // Only interior faces are numbered here, 1..m_numInterior; boundary faces get their
        // numbers at the end of patches.
        for (Face& face : m_faces)
            if (face.neighbour != 0)
                face.number = ++number;
        m_numInterior = number;
        return true;
    }

    // The boundary face of a list of corner nodes, -1 when there is none.
    int boundaryFace(const int* corners, int n)
    {
        if (n < 3)
            return -1;
        int key[3];
        FaceKey(corners, n, key);
        int found = 0;
        vsy_IntVHashLookup(m_table, key, &found);
        // Only faces without a neighbour qualify, so an interior face matched by a set never
        // enters a patch; the result is a 0-based index into m_faces.
        if (found <= 0 || m_faces[static_cast<std::size_t>(found - 1)].neighbour != 0)
            return -1;
        return found - 1;
    }

    // Makes one patch per face set, then one per element set, then an "unidentified" patch of type
    // 3 for the boundary faces no set claimed. A face taken by an earlier patch is not added
    // again, so each boundary face ends up in exactly one patch, numbered after the interior faces
    // patch by patch.
    void patches(vsy_HashTable* facesets, vsy_HashTable* elemsets)
    {
        int corners[64];
        // Shared across all face sets through the lambda's reference capture, so a face set's type
        // can come from the one visited before it.
        int lastType = 0;
        for (const std::pair<vsy_HashTable*, bool>& entry :
             {std::pair<vsy_HashTable*, bool>{facesets, true}, {elemsets, false}}) {
            // Named copies: a lambda may not capture a structured binding in C++17.
            vsy_HashTable* const table = entry.first;
            const bool faceSets = entry.second;
            if (!table)
                continue;
            vsy_HashTableVisit(table, true, [&](int number, void* value) {
                auto* set = static_cast<vis_IdTran*>(value);
                char name[VIS_NAME_SIZE + 8] = {};
                vis_IdTranGetName(set, name);
                Patch p;
                char text[VIS_NAME_SIZE + 48];
                // The set's hash number keeps names apart; for example, a set named "wall" with
                // number 2 becomes "wall_face_set2".
                std::snprintf(text, sizeof text, faceSets ? "%s_face_set%d" : "%s_elem_set%d", name, number);
                p.name = PatchName(text);
                if (faceSets) {
                    // Types by name; another name keeps the type of the previous face set
                    // (empty for the first).
                    const std::string n = name;
                    // The codes 46, 47, 44 and 3 are the ones writeMesh writes back as inlet,
                    // outlet, patch and wall.
                    p.type = n == "inlet" ? 46 : n == "outlet" ? 47 : n == "patch" ? 44 : n == "wall" ? 3 : lastType;
                    lastType = p.type;
                } else {
                    // Element sets take their type from the set's spec value, so a code outside
                    // the four above is written as "empty".
                    vis_IdTranGetSpec(set, &p.type);
                }
                int count = 0;
                vis_IdTranCount(set, 0, &count);
                for (int k = 1; k <= count; ++k) {
                    int e = 0, n = 0;
                    vis_IdTranGetId(set, k, &e);
                    // The id is only range-checked here; boundaryFace decides whether its corners
                    // make a boundary face.
                    if (e < 1 || e >= static_cast<int>(m_cell.size()))
                        continue;
                    if (faceSets) {
                        int local = 0;
                        // For a face set, the entity number picks the element's face; for an
                        // element set, the corners of the whole element (type 4) are used as the
                        // face to look up.
                        vis_IdTranGetEnt(set, k, &local);
                        n = this->corners(3, e, local, corners);
                    } else {
                        n = this->corners(4, e, 0, corners);
                    }
                    const int face = boundaryFace(corners, n);
                    if (face < 0 || m_faces[static_cast<std::size_t>(face)].assigned)
                        continue;
                    m_faces[static_cast<std::size_t>(face)].assigned = true;
                    p.faces.push_back(face);
                }
                // Patches are kept even with no faces; writeMesh leaves the empty ones out of the
                // boundary file.
                m_patches.push_back(std::move(p));
            });
        }
        Patch rest;
        rest.name = "unidentified";
        rest.type = 3;
        for (std::size_t f = 0; f < m_faces.size(); ++f)
            if (m_faces[f].neighbour == 0 && !m_faces[f].assigned) {
                m_faces[f].assigned = true;
                rest.faces.push_back(static_cast<int>(f));
            }
        m_patches.push_back(std::move(rest));
        // Boundary numbers continue after the interior ones, so each patch's faces get consecutive
        // numbers.
        int number = m_numInterior;
        for (Patch& p : m_patches)
            for (int f : p.faces)
                m_faces[static_cast<std::size_t>(f)].number = ++number;
    }

    // Writes points, then faces, owner and neighbour together, then boundary. Any failed file
    // stops the rest, and open or close has already reported it.
    bool writeMesh(const std::string& meshDir, int numnode)
    {
        // points
        std::string path = meshDir + "/points";
        std::FILE* f = open(path, "vectorField", "points");
        if (!f)
            return false;
        std::fprintf(f, "%d\n(\n", numnode);
        for (int n = 1; n <= numnode; ++n) {
            double x[3] = {};
            // One node per call; node n becomes point n-1, matching the 0-based indices written to
            // the faces file.
            vis_ConnectCoordsdv(m_c, 1, &n, x);
            std::fprintf(f, "(%21.14e %21.14e %21.14e)\n", x[0], x[1], x[2]);
        }
        std::fputs(")\n\n// * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * * //\n", f);
        if (!close(f, path))
            return false;
        // faces, owner and neighbour, face by face in face number order
        std::vector<int> order(m_faces.size());
        // After patches, every face has a distinct number from 1 to the face count, so this
        // inverts the numbering: order[number-1] is the face's index.
        for (std::size_t k = 0; k < m_faces.size(); ++k)
            order[static_cast<std::size_t>(m_faces[k].number - 1)] = static_cast<int>(k);
        const std::string names[3] = {meshDir + "/faces", meshDir + "/owner", meshDir + "/neighbour"};
        std::FILE* faces = open(names[0], "faceList", "faces");
        std::FILE* owner = faces ? open(names[1], "labelList", "owner") : nullptr;
        std::FILE* neighbour = owner ? open(names[2], "labelList", "neighbour") : nullptr;
        // The three files open in turn. If any fails, the ones already open are closed without the
        // usual checks and false is returned.
        if (!neighbour) {
            for (std::FILE* g : {faces, owner})
                if (g)
                    std::fclose(g);
            return false;
        }
        std::fprintf(faces, "%d\n(\n", static_cast<int>(m_faces.size()));
        std::fprintf(owner, "%d\n(\n", static_cast<int>(m_faces.size()));
        // Only interior faces have a neighbour, and they come first in face order, so this list's
        // m_numInterior entries line up with the first owner entries.
        std::fprintf(neighbour, "%d\n(\n", m_numInterior);
        for (int k : order) {
            const Face& face = m_faces[static_cast<std::size_t>(k)];
            std::fprintf(faces, "%d(", static_cast<int>(face.nodes.size()));
            for (std::size_t m = 0; m < face.nodes.size(); ++m)
                std::fprintf(faces, m + 1 < face.nodes.size() ? "%d " : "%d)\n", face.nodes[m] - 1);
            std::fprintf(owner, "%d\n", face.owner - 1);
            if (face.neighbour != 0)
                std::fprintf(neighbour, "%d\n", face.neighbour - 1);
        }
        for (std::FILE* g : {faces, owner, neighbour})
            std::fputs(")\n", g);
        // Every file is closed even when an earlier close fails, and the results are combined
        // afterwards.
        bool ok = close(faces, names[0]);
        ok = close(owner, names[1]) && ok;
        ok = close(neighbour, names[2]) && ok;
        if (!ok)
            return false;
        // boundary: patches with faces, by name
        path = meshDir + "/boundary";
        f = open(path, "polyBoundaryMesh", "boundary");
        if (!f)
            return false;
        std::vector<const Patch*> used;
        for (const Patch& p : m_patches)
            if (!p.faces.empty())
                used.push_back(&p);
        std::sort(used.begin(), used.end(), [](const Patch* a, const Patch* b) { return a->name < b->name; });
        std::fprintf(f, "%d\n(\n", static_cast<int>(used.size()));
        for (const Patch* p : used) {
            // A patch's faces were numbered consecutively, so its first face's number less one is
            // its 0-based startFace. For example, with 10 interior faces, the first non-empty
            // patch in build order starts at 10.
            const int first = m_faces[static_cast<std::size_t>(p->faces.front())].number;
            // Any code other than these four is written as "empty".
            const char* type = p->type == 3    ? "wall"
                               : p->type == 46 ? "inlet"
                               : p->type == 47 ? "outlet"
                               : p->type == 44 ? "patch"
                                               : "empty";
            std::fprintf(f, "   %s\n   {\n      type        %s;\n      nFaces      %d;\n      startFace   %d;\n   }\n",
                         p->name.c_str(), type, static_cast<int>(p->faces.size()), first - 1);
        }
        std::fputs(")\n", f);
        return close(f, path);
    }

    // Writes one cellSet file under polyMesh/sets for each element set that holds at least one
    // cell; after the first failure, every later set is skipped.
    bool writeSets(const std::string& meshDir, vsy_HashTable* elemsets)
    {
        if (!elemsets)
            return true;
        bool ok = true;
        vsy_HashTableVisit(elemsets, true, [&](int number, void* value) {
            if (!ok)
                return;
            auto* set = static_cast<vis_IdTran*>(value);
            int count = 0;
            vis_IdTranCount(set, 0, &count);
            std::vector<int> cells;
            for (int k = 1; k <= count; ++k) {
                int e = 0;
                vis_IdTranGetId(set, k, &e);
                // Non-cell elements are dropped, and the cell numbers are written 0-based below.
                if (e >= 1 && e < static_cast<int>(m_cell.size()) && m_cell[static_cast<std::size_t>(e)] != 0)
                    cells.push_back(m_cell[static_cast<std::size_t>(e)]);
            }
            if (cells.empty())
                return;
            const std::string setsDir = meshDir + "/sets";
            // The sets directory is only made when a set has cells, and makeDirectory runs again
            // for each such set.
            if (!makeDirectory(setsDir)) {
                ok = false;
                return;
            }
            char name[VIS_NAME_SIZE + 8] = {};
            vis_IdTranGetName(set, name);
            // An unnamed set is called "set" plus its hash number, for example "set3". The file
            // name is passed through SafeFileName, while the header keeps the unchanged name.
            const std::string object = name[0] != '\0' ? std::string(name) : "set" + std::to_string(number);
            const std::string path = setsDir + "/" + SafeFileName(object);
            std::FILE* f = open(path, "cellSet", object, true);
            if (!f) {
                ok = false;
                return;
            }
            std::fprintf(f, "%d\n(\n", static_cast<int>(cells.size()));
            for (int cell : cells)
                std::fprintf(f, "%d\n", cell - 1);
            std::fputs(")\n", f);
            ok = close(f, path);
        });
        return ok;
    }

    ~Writer()
    {
        // Releases the hash table if buildFaces made one.
        if (m_table)
            vsy_IntVHashEnd(m_table);
    }

    int numCells() const { return m_numCells; }

private:
    vdm_OpenFOAMLib* m_lib;
    vis_Connect* m_c;
    vsy_IntVHash* m_table = nullptr;
    std::vector<int> m_cell; // cell number of each element, 0 for none
    std::vector<int> m_nodes; // the node list of element m_nodesOf (m_count nodes)
    int m_nodesOf = 0;
    int m_count = 0;
    std::vector<Face> m_faces;
    std::vector<Patch> m_patches;
    int m_numCells = 0;
    int m_numInterior = 0;
};

} // namespace

// Writes nothing and sets no error when there is no model, no connectivity, no nodes or elements,
// or no cell elements.
void vdm_OpenFOAMLibWriteModel(vdm_OpenFOAMLib* lib, vis_Model* model)
{
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, VIS_OBJ_CONNECT, &object);
    auto* c = static_cast<vis_Connect*>(object);
    if (!c)
        return;
    int numnode = 0, numelem = 0;
    vis_ConnectInq(c, &numnode, &numelem);
    if (numnode <= 0 || numelem <= 0)
        return;
    Writer w(lib, c);
    if (!w.buildFaces(numelem)) {
        lib->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kWrite, SYS_ERROR_MEMORY, "Faces");
        return;
    }
    if (w.numCells() == 0)
        return;
    const std::string base = lib->path;
    // A base path of "." puts constant and system in the working directory without a "./" prefix.
    const bool here = base == ".";
    const std::string constant = here ? "constant" : base + "/constant";
    const std::string mesh = constant + "/polyMesh";
    const std::string system = here ? "system" : base + "/system";
    if (!w.makeDirectory(constant) || !w.makeDirectory(mesh) || !w.makeDirectory(system))
        return;
    // controlDict gets only the banner and the header.
    std::FILE* f = w.open(system + "/controlDict", "dictionary", "controlDict");
    if (!f || !w.close(f, system + "/controlDict"))
        return;
    vsy_HashTable *facesets = nullptr, *elemsets = nullptr;
    vis_ModelGetHashTable(model, VIS_OBJ_ENTSETS, &facesets);
    vis_ModelGetHashTable(model, VIS_OBJ_ELEMSETS, &elemsets);
    w.patches(facesets, elemsets);
    // Cell sets are written only when every mesh file was written.
    if (w.writeMesh(mesh, numnode))
        w.writeSets(mesh, elemsets);
}
