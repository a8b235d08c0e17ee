// Reading a binary Tecplot file: the head, the header section (title, variables, zone
// records) and the data section zone by zone (formats, passive and shared variables, the
// positions of the values, the connectivity's position). The model is built zone by zone
// as the data section goes (vdm_TecplotLibModel.cpp).
#include <climits>
#include <cstring>

#include "kit/formats/tecplot/vdm_TecplotLib.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/system/vsy_EnumName.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

const char* const kOpen = "vdm_TecplotLib_Open";

// Full string equality; used where a name must match a table entry exactly.
bool Equal(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// True when the name starts with the whole prefix, so "X (m)" begins with "X (" but "X" alone does
// not begin with "X (".
bool Begins(const char* name, const char* prefix)
{
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}

// The role of a variable name (the coordinate tests in the order X, Y, Z).
int Role(const char* name)
{
    // For each axis, the exact names are tried before the prefixes. For example, "X1" is an exact
    // X name, while "X10" is neither exact nor prefixed and so becomes a result, and "Y COORD 2"
    // takes the Y role through its prefix.
    static const char* const exact[3][4] = {
        {"X", "x", "X1", "CoordinateX"}, {"Y", "y", "X2", "CoordinateY"}, {"Z", "z", "X3", "CoordinateZ"}};
    static const char* const prefix[3][6] = {{"X COORD", "X(", "X[", "X (", "X [", "XXX"},
                                             {"Y COORD", "Y(", "Y[", "Y (", "Y [", "YYY"},
                                             {"Z COORD", "Z(", "Z[", "Z (", "Z [", "ZZZ"}};
    for (int axis = 0; axis < 3; ++axis) {
        for (const char* e : exact[axis])
            if (Equal(name, e))
                return VDM_TECPLOT_ROLE_X + axis;
        for (const char* p : prefix[axis])
            if (Begins(name, p))
                return VDM_TECPLOT_ROLE_X + axis;
    }
    // Only these two exact spellings give the id roles; any name matched by no test is a result
    // variable.
    if (Equal(name, "Node UserID"))
        return VDM_TECPLOT_ROLE_NODEID;
    if (Equal(name, "Element UserID"))
        return VDM_TECPLOT_ROLE_ELEMID;
    return VDM_TECPLOT_ROLE_RESULT;
}

// Allocates at least one element, so a count of zero or less still gives a usable pointer; only
// the first n entries are set. Null means the allocation failed.
int* IntArray(int n, int value)
{
    int* a = static_cast<int*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(int)));
    if (a)
        for (int i = 0; i < n; ++i)
            a[i] = value;
    return a;
}

// A new zone record at the end of the table; null without memory (reported).
vdm_TecplotZone* NewZone(vdm_TecplotLib* lib)
{
    // Every zone's data begins with a format word per variable: the zone records' arrays
    // together stay within the file's size.
    if ((static_cast<std::int64_t>(lib->numZones) + 1) * lib->numVars > lib->file->size / 4) {
        // The product is formed in 64 bits so the count times the variables cannot overflow int.
        // For example, a 1,048,576-byte file holds 262,144 words, so with 8 variables at most
        // 32,768 zones are accepted.
        vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Improper zone count= %d", lib->numZones + 1);
        return nullptr;
    }
    // The table grows by doubling from 8 (8, 16, 32, ...). The result goes to a temporary so
    // lib->zones still holds the old table when the reallocation fails.
    if (lib->numZones == lib->zoneCap) {
        const int cap = lib->zoneCap ? 2 * lib->zoneCap : 8;
        void* zones = vsy_ReallocArray(lib->zones, cap, sizeof(vdm_TecplotZone));
        if (!zones) {
            vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zone= %d", lib->numZones + 1);
            return nullptr;
        }
        lib->zones = static_cast<vdm_TecplotZone*>(zones);
        lib->zoneCap = cap;
    }
    vdm_TecplotZone* z = &lib->zones[lib->numZones];
    // Zeroing sets every flag (femzone, datapack, hasdata, isparent, ...) and every count to 0
    // before the fields below are given their own starting values.
    std::memset(z, 0, sizeof *z);
    const int n = lib->numVars;
    z->locvar = IntArray(n, 0);
    z->fmtvar = IntArray(n, 0);
    // -1 in shrvar means the variable is not shared; ReadZoneData reads the actual list over it.
    z->shrvar = IntArray(n, -1);
    z->pasvar = IntArray(n, 0);
    // lncvar has exactly n slots with no minimum of one; it is cleared only after the null checks
    // below.
    z->lncvar = static_cast<std::int64_t*>(vsy_MallocArray(n, sizeof(std::int64_t)));
    ++lib->numZones; // freed with the table even when incomplete
    if (!z->locvar || !z->fmtvar || !z->shrvar || !z->pasvar || !z->lncvar) {
        vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zone= %d", lib->numZones);
        return nullptr;
    }
    std::memset(z->lncvar, 0, sizeof(std::int64_t) * static_cast<std::size_t>(n));
    // -1 stands for "none" in these three fields: no boundary condition, no parent, and no shared
    // connectivity. Prepare and ReadZoneData test for exactly this value.
    z->feaspec = -1;
    z->parentzone = -1;
    z->sharezone = -1;
    return z;
}

int ZoneShape(int zonetype)
{
    static const int shapes[] = {VIS_SHAPE_NONE,  VIS_SHAPE_LINE, VIS_SHAPE_TRI,     VIS_SHAPE_QUAD,
                                 VIS_SHAPE_TET,   VIS_SHAPE_HEX,  VIS_SHAPE_POLYGON, VIS_SHAPE_POLYHEDRON};
    // Zone types index the table directly, and anything outside 0..7 gives VIS_SHAPE_NONE. For
    // example, 5 gives VIS_SHAPE_HEX, and 0 (an ordered zone) gives VIS_SHAPE_NONE.
    return zonetype >= 0 && zonetype <= 7 ? shapes[zonetype] : VIS_SHAPE_NONE;
}

// The sizes of a zone, checked: counts of at most INT_MAX that the file's size can hold.
int Sizes(vdm_TecplotLib* lib, vdm_TecplotZone* z, std::int64_t nodes, std::int64_t elems, std::int64_t faces,
          std::int64_t facenodes)
{
    // Nodes and elements may not exceed the file's byte count, and faces and face nodes may not
    // exceed its word count. For example, a 400-byte file allows at most 100 faces. The counts are
    // stored only after all four pass.
    const std::int64_t size = lib->file->size;
    const auto bad = [&](std::int64_t n, std::int64_t most) { return n < 0 || n > INT_MAX || n > most; };
    if (bad(nodes, size) || bad(elems, size) || bad(faces, size / 4) || bad(facenodes, size / 4))
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Improper zone size, zone= %s", z->name);
    z->numnode = static_cast<int>(nodes);
    z->numelem = static_cast<int>(elems);
    z->numface = static_cast<int>(faces);
    z->totfacenode = static_cast<int>(facenodes);
    return 0;
}

int OrderedSizes(vdm_TecplotLib* lib, vdm_TecplotZone* z)
{
    // The IJK sizes are widened to 64 bits so the products below cannot overflow.
    const std::int64_t i = z->ijk[0], j = z->ijk[1], k = z->ijk[2];
    if (i < 1 || j < 1 || k < 1 || i > INT_MAX || j > INT_MAX || k > INT_MAX)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Improper zone size, zone= %s", z->name);
    // Each factor is at most INT_MAX: the products are checked step by step.
    const std::int64_t ij = i * j;
    // i*j is bounded by the file size before it is multiplied by k, so ij*k stays below
    // size*INT_MAX and fits in 64 bits; Sizes then bounds the node count itself.
    if (ij > lib->file->size)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Improper zone size, zone= %s", z->name);
    const std::int64_t nodes = ij * k;
    std::int64_t elems = 0;
    // The shape comes from which dimensions are 1. For example, IJK 5,1,1 gives lines with 5 nodes
    // and 4 elements; 5,4,1 gives quads with 20 nodes and 12 elements; 5,4,3 gives hexes with 60
    // nodes and 24 elements. When J is 1 the zone is a line zone even if K is larger.
    if (j == 1) {
        z->shpelem = VIS_SHAPE_LINE;
        elems = i - 1;
    } else if (k == 1) {
        z->shpelem = VIS_SHAPE_QUAD;
        elems = (i - 1) * (j - 1);
    } else {
        z->shpelem = VIS_SHAPE_HEX;
        elems = (i - 1) * (j - 1) * (k - 1);
    }
    return Sizes(lib, z, nodes, elems, 0, 0);
}

int ReadInt(vdm_TecplotLib* lib, int* error)
{
    // v starts at 0, so a failed read yields 0 unless the read stored something. Failures show
    // only in *error, which callers check after a run of reads.
    std::int32_t v = 0;
    vdm_TecplotFileReadInts(lib->file, 1, &v, error);
    return v;
}

// The auxiliary items of a zone record; "Common.BoundaryCondition" sets its condition.
void ReadAux(vdm_TecplotLib* lib, vdm_TecplotZone* z, int* error)
{
    char name[VDM_TECPLOTLIB_NAME];
    char value[VDM_TECPLOTLIB_NAME];
    // Each item is introduced by a nonzero word, and a zero word ends the list. Testing *error
    // again after the flag read stops the loop when that read fails.
    while (!*error && ReadInt(lib, error) != 0 && !*error) {
        vdm_TecplotFileReadString(lib->file, name, error);
        // This word between the name and the value is read and discarded.
        ReadInt(lib, error);
        vdm_TecplotFileReadString(lib->file, value, error);
        if (*error || !Equal(name, "Common.BoundaryCondition"))
            continue;
        // The value is compared against the first 47 names of the enumeration. The first match
        // stores its index and marks the model as having boundary conditions; with no match,
        // feaspec keeps its -1.
        for (int b = 0; b < 47; ++b)
            if (Equal(value, vsy_EnumName(23, b))) {
                z->feaspec = b;
                lib->boundary = 1;
                break;
            }
    }
}

// One zone record of the header; 0, or the code reported.
int ReadZoneRecord(vdm_TecplotLib* lib, int* loc, int* error)
{
    vdm_TecplotFile* f = lib->file;
    const int version = f->version;
    vdm_TecplotZone* z = NewZone(lib);
    // NewZone has already reported the failure, so only its code is passed on.
    if (!z)
        return lib->errorCode;
    vdm_TecplotFileReadString(f, z->name, error);
    vsy_StringFormat(lib->progressText, sizeof lib->progressText, "Zone= %s", z->name);
    // Records up to version 100 hold the name, a format, one ignored word and three sizes. Formats
    // 1 and 3 are packed, 0 and 1 are ordered, and 2 and 3 are finite-element zones whose sizes
    // are nodes, elements and an element-type index. For example, format 3 with sizes 8,1,3 is a
    // packed hex zone with 8 nodes and 1 element.
    if (version <= 100) {
        const int format = ReadInt(lib, error);
        ReadInt(lib, error);
        for (int& m : z->ijk)
            m = ReadInt(lib, error);
        // A short read returns 0 with *error set; ReadHeader turns it into a format failure.
        if (*error)
            return 0;
        if (format < 0 || format > 3)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Unsupported zone format= %d", format);
        z->datapack = format == 1 || format == 3 ? 1 : 0;
        if (format <= 1)
            return OrderedSizes(lib, z);
        static const int shapes[] = {VIS_SHAPE_TRI, VIS_SHAPE_QUAD, VIS_SHAPE_TET, VIS_SHAPE_HEX};
        if (z->ijk[2] < 0 || z->ijk[2] > 3)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Unsupported element type= %d", z->ijk[2]);
        z->femzone = 1;
        z->shpelem = shapes[z->ijk[2]];
        return Sizes(lib, z, z->ijk[0], z->ijk[1], 0, 0);
    }
    if (version >= 107)
        z->parentzone = ReadInt(lib, error);
    if (version >= 105) {
        ReadInt(lib, error);
        double time = 0;
        vdm_TecplotFileReadDoubles(f, 1, &time, error);
        z->time = static_cast<float>(time);
    }
    ReadInt(lib, error);
    z->zonetype = ReadInt(lib, error);
    // Packing is in the record only up to version 111; later zones keep the 0 from NewZone.
    if (version <= 111)
        z->datapack = ReadInt(lib, error) != 0 ? 1 : 0;
    // A nonzero flag is followed by one location per variable; only the value 1 is kept, and any
    // other value becomes 0. loc lives across the records of ReadHeader, so a record without this
    // list takes the locations last read (all 0 at first).
    if (ReadInt(lib, error) != 0) {
        vdm_TecplotFileReadInts(f, lib->numVars, loc, error);
        for (int v = 0; v < lib->numVars; ++v)
            loc[v] = loc[v] == 1 ? 1 : 0;
    }
    std::memcpy(z->locvar, loc, sizeof(int) * static_cast<std::size_t>(lib->numVars));
    if (version >= 108)
        ReadInt(lib, error);
    // A nonzero flag is followed by one more word, or two from version 111; all are skipped.
    if (ReadInt(lib, error) != 0) {
        ReadInt(lib, error);
        if (version >= 111)
            ReadInt(lib, error);
    }
    if (*error)
        return 0;
    // The type is checked only after the fixed fields, so an error in the reads takes precedence
    // over an unsupported type.
    if (z->zonetype < 0 || z->zonetype > 7)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Unsupported zone type= %d", z->zonetype);
    int code = 0;
    if (z->zonetype == 0) {
        for (int& m : z->ijk)
            m = ReadInt(lib, error);
        if (*error)
            return 0;
        code = OrderedSizes(lib, z);
    } else {
        z->femzone = 1;
        z->shpelem = ZoneShape(z->zonetype);
        // Finite-element records give points, then faces and face nodes plus two skipped words for
        // the polygon and polyhedron types (6 and 7), then elements and three skipped words.
        // Negative values are rejected by Sizes.
        const int points = ReadInt(lib, error);
        int faces = 0, facenodes = 0;
        if (z->zonetype >= 6) {
            faces = ReadInt(lib, error);
            facenodes = ReadInt(lib, error);
            ReadInt(lib, error);
            ReadInt(lib, error);
        }
        const int elems = ReadInt(lib, error);
        for (int k = 0; k < 3; ++k)
            ReadInt(lib, error);
        if (*error)
            return 0;
        code = Sizes(lib, z, points, elems, faces, facenodes);
    }
    if (code)
        return code;
    // Auxiliary items are read only for a zone whose sizes were accepted; a read error there is
    // left in *error for ReadHeader.
    ReadAux(lib, z, error);
    return 0;
}

int ReadHeader(vdm_TecplotLib* lib)
{
    vdm_TecplotFile* f = lib->file;
    int error = 0;
    // From version 111 the header begins with one word that is skipped.
    if (f->version >= 111)
        ReadInt(lib, &error);
    char title[VDM_TECPLOTLIB_NAME];
    vdm_TecplotFileReadString(f, title, &error);
    vsy_StringCopyN(title, lib->title, sizeof lib->title);
    vis_GPropSetValuec(lib->gprop, 3, lib->title);
    const int numVars = ReadInt(lib, &error);
    // Every read error in the header is reported as a format failure with an empty message.
    if (error)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "%s", "");
    if (numVars <= 0)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "No variables found");
    // Every name takes at least its terminating word.
    if (numVars > vdm_TecplotFileLeft(f) / 4)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "%s", "");
    f->names = static_cast<char**>(vsy_MallocArray(numVars, sizeof(char*)));
    lib->varRole = IntArray(numVars, 0);
    if (!f->names || !lib->varRole)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc variables= %d", numVars);
    // numVars is published only once both arrays exist, because NewZone sizes every zone's arrays
    // by it.
    lib->numVars = numVars;
    lib->coordVar[0] = lib->coordVar[1] = lib->coordVar[2] = -1;
    lib->nodeIdVar = lib->elemIdVar = -1;
    for (int v = 0; v < numVars; ++v) {
        char name[VDM_TECPLOTLIB_NAME];
        vdm_TecplotFileReadString(f, name, &error);
        f->names[v] = static_cast<char*>(vsy_Malloc(std::strlen(name) + 1));
        if (!f->names[v])
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc variables= %d", numVars);
        std::strcpy(f->names[v], name);
        // Counts the names allocated so far, so a failure partway through leaves an exact count of
        // the names that exist.
        f->numNames = v + 1;
        const int role = Role(name);
        lib->varRole[v] = role;
        // A later variable of the same role overwrites the index, which makes the last one win.
        if (role >= VDM_TECPLOT_ROLE_X && role <= VDM_TECPLOT_ROLE_Z)
            lib->coordVar[role - VDM_TECPLOT_ROLE_X] = v;
        else if (role == VDM_TECPLOT_ROLE_NODEID)
            lib->nodeIdVar = v;
        else if (role == VDM_TECPLOT_ROLE_ELEMID)
            lib->elemIdVar = v;
    }
    if (error)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "%s", "");
    // The last variable of a role has it: earlier ones of the same role become results.
    for (int v = 0; v < numVars; ++v) {
        // For example, with the names "X", "Y", "x", coordVar[0] ends as 2, so variable 0 is
        // turned into a result.
        const int role = lib->varRole[v];
        const bool last = (role >= VDM_TECPLOT_ROLE_X && role <= VDM_TECPLOT_ROLE_Z && lib->coordVar[role - 1] == v) ||
                          (role == VDM_TECPLOT_ROLE_NODEID && lib->nodeIdVar == v) ||
                          (role == VDM_TECPLOT_ROLE_ELEMID && lib->elemIdVar == v);
        if (role != VDM_TECPLOT_ROLE_RESULT && !last)
            lib->varRole[v] = VDM_TECPLOT_ROLE_RESULT;
    }
    if (lib->coordVar[0] < 0 && lib->coordVar[1] < 0 && lib->coordVar[2] < 0)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "No node coordinates found");
    // Two dimensions are used only when exactly X and Y are present. For example, X and Y give 2,
    // X and Z give 3, and X alone gives 3.
    const int found = (lib->coordVar[0] >= 0) + (lib->coordVar[1] >= 0) + (lib->coordVar[2] >= 0);
    lib->dimension = found == 2 && lib->coordVar[2] < 0 ? 2 : 3;
    vis_ConnectSetDimension(lib->connect, lib->dimension);

    int* loc = IntArray(numVars, 0);
    if (!loc)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc variables= %d", numVars);
    int code = 0;
    for (;;) {
        // A result of 1 is a failure and 3 ends the header; any other result means a zone record
        // follows.
        const int marker = vdm_TecplotFileFindMarker(f, 3);
        if (marker == 1) {
            code = vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "%s", "");
            break;
        }
        if (marker == 3)
            break;
        // error is reset for each record, so a failed read is charged to the zone that made it.
        error = 0;
        code = ReadZoneRecord(lib, loc, &error);
        if (code)
            break;
        if (error) {
            code = vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "%s", "");
            break;
        }
    }
    // loc is freed on every way out of the loop, whether success or failure.
    vsy_Free(loc);
    return code;
}

// Sets up the parent zones' lookups and the per-zone state table.
int Prepare(vdm_TecplotLib* lib)
{
    const int n = lib->numZones;
    // Both tables have at least one entry even with no zones, and every parent entry starts with
    // no points.
    lib->zoneState = IntArray(n, 0);
    lib->parents = static_cast<vdm_TecplotParent*>(vsy_MallocArray(n > 0 ? n : 1, sizeof(vdm_TecplotParent)));
    if (!lib->zoneState || !lib->parents)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Malloc zones= %d", n);
    for (int z = 0; z < n; ++z) {
        lib->parents[z].count = 0;
        lib->parents[z].points = nullptr;
        const int p = lib->zones[z].parentzone;
        // Parent indexes that are out of range or refer to the zone itself are ignored rather than
        // rejected.
        if (p >= 0 && p < n && p != z)
            lib->zones[p].isparent = 1;
    }
    return 0;
}

// The number of values a variable has in a zone.
std::int64_t Count(const vdm_TecplotZone* z, int v)
{
    // For example, in a zone of 20 nodes and 12 elements, a variable with location 1 has 12 values
    // in block layout but 20 in packed layout.
    return z->locvar[v] == 1 && !z->datapack ? z->numelem : z->numnode;
}

// The data section's head of a zone and the positions of its values: 0 (the zone read, or
// *end set where the file ends), or the code reported.
int ReadZoneData(vdm_TecplotLib* lib, int zi, bool* end)
{
    vdm_TecplotFile* f = lib->file;
    vdm_TecplotZone* z = &lib->zones[zi];
    const int n = lib->numVars;
    int error = 0;
    vsy_StringFormat(lib->progressText, sizeof lib->progressText, "Zone= %s", z->name);
    // Up to version 100 a word count comes first, and that many words are skipped. The count is
    // bounded by the words left in the file before the seek, and the formats follow.
    if (f->version <= 100) {
        const int count = ReadInt(lib, &error);
        if (!error && (count < 0 || count > vdm_TecplotFileLeft(f) / 4))
            error = 1;
        if (!error)
            vdm_TecplotFileSeek(f, vdm_TecplotFileTell(f) + 4LL * count, &error);
        vdm_TecplotFileReadInts(f, n, z->fmtvar, &error);
    } else {
        // From version 105 the section has formats, an optional passive list, an optional share
        // list and the shared connectivity zone. Then 16 bytes are skipped for each variable that
        // is neither shared nor passive; for example, 5 variables with one shared and one passive
        // skip 48 bytes.
        vdm_TecplotFileReadInts(f, n, z->fmtvar, &error);
        if (f->version >= 105 && ReadInt(lib, &error) != 0)
            vdm_TecplotFileReadInts(f, n, z->pasvar, &error);
        if (ReadInt(lib, &error) != 0)
            vdm_TecplotFileReadInts(f, n, z->shrvar, &error);
        z->sharezone = ReadInt(lib, &error);
        if (f->version >= 105) {
            std::int64_t ranges = 0;
            for (int v = 0; v < n; ++v)
                if (z->shrvar[v] < 0 && z->pasvar[v] == 0)
                    ++ranges;
            vdm_TecplotFileSeek(f, vdm_TecplotFileTell(f) + 16 * ranges, &error);
        }
    }
    // A short read marks the zone truncated and returns 0 with *end set, so ReadData stops without
    // a failure and keeps the zones read before this one.
    if (error) {
        vdm_TecplotLib_Truncated(lib, z);
        *end = true;
        return 0;
    }
    for (int v = 0; v < n; ++v) {
        // A size of 0 marks a format that cannot be read, so no later position calculation divides
        // by 0.
        if (vdm_TecplotFormatSize(z->fmtvar[v]) == 0)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Unsupported data format= %d, zone= %s", z->fmtvar[v],
                                       z->name);
        z->pasvar[v] = z->pasvar[v] == 1 ? 1 : 0;
    }
    // Connectivity sharing: an earlier zone with its own connectivity and the same sizes.
    if (z->sharezone != -1) {
        const int s = z->sharezone;
        // The source must come earlier, must not share its own connectivity (so there are no
        // chains), must already have data, and must match in node count, element count,
        // finite-element flag and shape.
        if (s < 0 || s >= zi || lib->zones[s].sharezone != -1 || !lib->zones[s].hasdata ||
            lib->zones[s].numnode != z->numnode || lib->zones[s].numelem != z->numelem ||
            lib->zones[s].femzone != z->femzone || lib->zones[s].shpelem != z->shpelem)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Improper connectivity sharing");
    }
    // Shared variables: an earlier zone's values of the same count; passive there, passive here.
    int coordZone = -2;
    for (int v = 0; v < n; ++v) {
        const int s = z->shrvar[v];
        // Negative entries become -1, and a passive variable is never treated as shared. A source
        // must have at least as many values as this zone needs and the same packing.
        if (s < 0) {
            z->shrvar[v] = -1;
        } else if (z->pasvar[v]) {
            z->shrvar[v] = -1;
        } else {
            if (s >= zi || !lib->zones[s].hasdata || Count(&lib->zones[s], v) < Count(z, v))
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION, "Improper variable sharing, zone= %s", z->name);
            if (lib->zones[s].datapack != z->datapack)
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION,
                                           "Unsupported different packing strategies in shared variables");
            if (lib->zones[s].pasvar[v])
                z->pasvar[v] = 1;
        }
        // In a packed zone, all non-passive coordinates must come from one place: either all from
        // this zone (-1) or all from the same earlier zone. -2 means no coordinate has been seen
        // yet. For example, X shared from zone 0 with Y stored here gives 0 against -1 and fails.
        if (z->datapack && lib->varRole[v] >= VDM_TECPLOT_ROLE_X && lib->varRole[v] <= VDM_TECPLOT_ROLE_Z &&
            !z->pasvar[v]) {
            if (coordZone != -2 && coordZone != z->shrvar[v])
                return vdm_TecplotLib_Fail(lib, SYS_ERROR_OPERATION,
                                           "Coordinate components share among multiple regions");
            coordZone = z->shrvar[v];
        }
    }
    // The positions of the values, checked against the file's size.
    std::int64_t pos = vdm_TecplotFileTell(f);
    // Packed values interleave per node, so every stored variable starts at the same position and
    // record is the bytes per node. For example, formats of 4, 4 and 8 bytes give 16, and 100
    // nodes then take 1600 bytes.
    if (z->datapack) {
        std::int64_t record = 0;
        for (int v = 0; v < n; ++v)
            if (!z->pasvar[v] && z->shrvar[v] < 0) {
                record += vdm_TecplotFormatSize(z->fmtvar[v]);
                z->lncvar[v] = pos;
            }
        z->pointsize = record;
        // The comparison divides instead of multiplying, so a large node count cannot overflow
        // before the check.
        if (record > 0 && z->numnode > (f->size - pos) / record) {
            vdm_TecplotLib_Truncated(lib, z);
            *end = true;
            return 0;
        }
        pos += record * z->numnode;
    } else {
        // Block values lie one variable after another. For example, two 4-byte variables with 20
        // values each start at pos and pos+80, leaving pos+160.
        for (int v = 0; v < n; ++v) {
            if (z->pasvar[v] || z->shrvar[v] >= 0)
                continue;
            const std::int64_t size = vdm_TecplotFormatSize(z->fmtvar[v]);
            if (Count(z, v) > (f->size - pos) / size) {
                vdm_TecplotLib_Truncated(lib, z);
                *end = true;
                return 0;
            }
            z->lncvar[v] = pos;
            pos += size * Count(z, v);
        }
    }
    // The connectivity follows the values; in a zone without connectivity this is just the
    // position reached.
    z->connpos = pos;
    z->ownconn = 0;
    if (z->femzone && z->sharezone == -1) {
        int skip = 0;
        // Up to version 100 a word sits before the connectivity; a nonzero word means the zone has
        // none of its own, and connpos moves past the word.
        if (f->version <= 100) {
            vdm_TecplotFileSeek(f, pos, &error);
            skip = ReadInt(lib, &error);
            z->connpos = pos + 4;
        }
        z->ownconn = error == 0 && skip == 0;
        if (error) {
            vdm_TecplotLib_Truncated(lib, z);
            *end = true;
            return 0;
        }
    }
    // The file is left at the connectivity's position, and hasdata makes this zone usable as a
    // sharing source for later zones.
    vdm_TecplotFileSeek(f, z->connpos, &error);
    z->hasdata = 1;
    return 0;
}

int ReadData(vdm_TecplotLib* lib)
{
    for (int zi = 0; zi < lib->numZones; ++zi) {
        // Zones are taken in header order and only while the next marker result is 2. Any other
        // result stops reading without a failure, so the earlier zones are kept.
        if (vdm_TecplotFileFindMarker(lib->file, 1) != 2)
            break;
        bool end = false;
        if (const int code = ReadZoneData(lib, zi, &end))
            return code;
        if (end)
            break;
        bool truncated = false;
        // The model for each zone is built right after its data section is read. A truncation flag
        // raised there stops the loop, but the result is still 0.
        if (const int code = vdm_TecplotLib_ZoneModel(lib, zi))
            return code;
        truncated = lib->truncated != 0;
        if (truncated)
            break;
    }
    return 0;
}

} // namespace

int vdm_TecplotLib_Open(vdm_TecplotLib* lib)
{
    // A given connectivity is reused, and its current node and element counts are read back;
    // otherwise a new one is created and defined from nothing.
    if (lib->givenConnect) {
        lib->connect = lib->givenConnect;
        vis_ConnectInq(lib->connect, &lib->numNodes, &lib->numElems);
    } else {
        lib->connect = vis_ConnectBegin();
        if (!lib->connect)
            return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Creation Failure");
        if (lib->doubleCoords)
            vis_ConnectPre(lib->connect, 4);
        vis_ConnectDef(lib->connect, 0, 0);
    }
    lib->gprop = vis_GPropBegin();
    if (!lib->gprop)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_MEMORY, "Creation Failure");
    vis_GPropSetValuec(lib->gprop, 5, "Tecplot");
    vis_GPropSetValuei(lib->gprop, 2, VDM_TECPLOTLIB_TYPE);

    vdm_TecplotFile* f = lib->file;
    // After the magic, only versions 71 through 112 are accepted, with 110 excluded. For example,
    // 112 passes, while 110 and 70 fail.
    if (vdm_TecplotFileReadMagic(f) != 0)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "%s", "");
    vsy_StringCopyN(f->versionText, lib->versionText, sizeof lib->versionText);
    vis_GPropSetValuec(lib->gprop, 6, lib->versionText);
    if (f->version < 71 || f->version > 112 || f->version == 110)
        return vdm_TecplotLib_Fail(lib, SYS_ERROR_FORMAT, "Unsupported version= %s", lib->versionText);
    // The order matters: Prepare sizes its tables by the zone count found in the header, and
    // ReadData needs those tables before Finish runs.
    if (const int code = ReadHeader(lib))
        return code;
    if (const int code = Prepare(lib))
        return code;
    if (const int code = ReadData(lib))
        return code;
    return vdm_TecplotLib_Finish(lib);
}
