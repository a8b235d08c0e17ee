// Materials and element properties of ANSYS input files: the temperature tables and material
// data of MPTEMP, MP and MPDATA; after the second pass the element properties of every
// combination of material, real constant set, section and element type that elements use,
// and the materials of the material data; the thickness of shell elements at their nodes.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formats/ansys/vdm_ANSLayers.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_TCurve.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Routine name passed to every error that this file reports through vdm_ANSFil_Error.
const char* const kOpen = "vdm_ANSFilOpen";

// Temperatures of one table text.
enum { kMaxTemps = 101 };
// Layers of a layered shell read from real constants.
enum { kMaxLayers = 4096 };

// The "R5" form of a command: field 1 begins "R5".
bool R5(vdm_ANSFil* fil)
{
    char text[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, text);
    // Only the first two characters are compared, so "R5.0" and similar texts in field 1 all
    // select the R5 field layout.
    return std::strncmp(text, "R5", 2) == 0;
}

// Finds or creates the material data set keyed by the text "label material table", for example "EX
// 3 0" for a constant EX of material 3. Repeated commands for the same key write into one set. A
// new set belongs to fil->matdata. If it cannot be made or inserted, the error is reported and
// null is returned.
vdm_ANSFilReal* Entry(vdm_ANSFil* fil, const char* label, int material, int table)
{
    char name[VDM_ANSFILIO_FIELD + 32];
    vsy_StringFormat(name, sizeof name, "%s %d %d", label, material, table);
    void* value = nullptr;
    vsy_DictionaryLookup(fil->matdata, name, &value);
    if (value)
        return static_cast<vdm_ANSFilReal*>(value);
    auto* set = static_cast<vdm_ANSFilReal*>(vsy_Malloc(sizeof(vdm_ANSFilReal)));
    if (set) {
        *set = vdm_ANSFilReal{};
        vsy_DictionaryInsert(fil->matdata, name, set);
        if (vsy_ObjectError(fil->matdata)) {
            // Without this, a set the dictionary failed to take would be lost, because nothing
            // else holds it.
            vsy_Free(set);
            set = nullptr;
        }
    }
    if (!set)
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Material data");
    return set;
}

} // namespace

// ---------------------------------------------------------------- material commands

void vdm_ANSFil_MPTEMP(vdm_ANSFil* fil)
{
    // The working table is shared with vdm_ANSFil_TempTable, which turns it into a numbered table
    // when MP or MPDATA needs one.
    vdm_ANSFilReal* table = fil->curtemps;
    const int n = vdm_ANSFil_NumFields(fil);
    // A bare MPTEMP empties the working table and sets notemps, so later MP and MPDATA commands
    // resolve to table 1, the single temperature 0.
    if (n <= 1) {
        table->count = 0;
        fil->notemps = 1;
        return;
    }
    int kind = 0;
    vdm_ANSFilioFieldType(fil->io, 1, &kind);
    int start = 0, from = 0;
    // In the R5 layout STLOC is field 3 and temperatures begin at field 4. STLOC 1 restarts the
    // table from empty, while other positions add to it.
    if (R5(fil)) {
        start = vdm_ANSFil_Int(fil, 3);
        from = 4;
        if (start == 1)
            table->count = 0;
    } else if (kind == VDM_ANSFILIO_TEXT) {
        char text[VDM_ANSFILIO_FIELD];
        vdm_ANSFilioFieldText(fil->io, 1, text);
        vdm_ANSFil_ErrorValue(fil, text);
        return;
    } else {
        start = vdm_ANSFil_Int(fil, 1);
        from = 2;
    }
    if (start < 1)
        start = 1;
    // The loop stops as soon as a store fails, so no value is written after an error.
    for (int k = from; k < n && fil->ierr == 0; ++k) {
        const double t = vdm_ANSFil_Real(fil, k);
        if (t != 0.0)
            fil->notemps = 0;
        // Position of field k in the table. For example, STLOC 3 in the plain layout (from 2)
        // places field 4 at position 5.
        const int position = start + k - from;
        // A zero is stored only as the first value of a table that starts at position 1. Elsewhere
        // a 0 leaves the value already at that position in place.
        if (t != 0.0 || (start == 1 && k == from))
            vdm_ANSFil_StoreValues(fil, table, position, 1, &t);
    }
}

// Returns the number of the stored temperature table equal to the working table, making a new one
// if needed, or 0 after an error. Identical tables share one number through fil->temptexts, which
// maps the formatted values to the table id.
int vdm_ANSFil_TempTable(vdm_ANSFil* fil)
{
    // Table 1 is made on the first call, so it always means the single temperature 0.
    if (fil->numtemptables == 0) {
        // Table 1: the single temperature 0.
        vdm_ANSFilReal* one = vdm_ANSFil_MakeSet(fil, fil->temptables, 1);
        const double zero = 0.0;
        if (!one || vdm_ANSFil_StoreValues(fil, one, 1, 1, &zero) != 0)
            return 0;
        char text[64];
        // Same format as the keys of later tables, so a working table holding just 0 matches table
        // 1.
        vsy_StringFormat(text, sizeof text, " %25.16e", 0.0);
        vsy_DictionaryInsert(fil->temptexts, text, reinterpret_cast<void*>(static_cast<std::intptr_t>(1)));
        if (vsy_ObjectError(fil->temptexts)) {
            vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Temperature table");
            return 0;
        }
        fil->numtemptables = 1;
    }
    const vdm_ANSFilReal* current = fil->curtemps;
    // With no temperatures given, values depend on no temperature and use table 1.
    if (fil->notemps || current->count < 1)
        return 1;
    // The text of the table: its first value and the following ones up to the first 0.
    int n = 1;
    // Values are 1-based. The table ends before its first 0 after position 1, or at kMaxTemps. For
    // example, 20, 100, 0, 300 gives n = 2.
    while (n < current->count && n < kMaxTemps && current->values[n + 1] != 0.0)
        ++n;
    // Each value takes a space and at least 25 characters, and 27 per value leaves room for wider
    // exponents.
    char text[kMaxTemps * 27 + 1];
    int used = 0;
    for (int k = 1; k <= n; ++k)
        used += vsy_StringFormat(text + used, static_cast<int>(sizeof text) - used, " %25.16e", current->values[k]);
    void* value = nullptr;
    vsy_DictionaryLookup(fil->temptexts, text, &value);
    // An equal table already exists, so its number is reused.
    if (value)
        return static_cast<int>(reinterpret_cast<std::intptr_t>(value));
    if (fil->numtemptables == INT_MAX) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_OVERFLOW, "Temperature tables");
        return 0;
    }
    const int id = fil->numtemptables + 1;
    vdm_ANSFilReal* copy = vdm_ANSFil_MakeSet(fil, fil->temptables, id);
    // Only the n values that form the key are copied, so the stored table matches its text.
    if (!copy || vdm_ANSFil_StoreValues(fil, copy, 1, n, current->values + 1) != 0)
        return 0;
    // The key is registered only after the copy is stored, so a failed copy leaves no number
    // pointing to an incomplete table.
    vsy_DictionaryInsert(fil->temptexts, text, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
    if (vsy_ObjectError(fil->temptexts)) {
        vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Temperature table");
        return 0;
    }
    // numtemptables advances only on success, so the next table takes the next number.
    fil->numtemptables = id;
    return id;
}

void vdm_ANSFil_MP(vdm_ANSFil* fil)
{
    // MP,Lab,MAT,C0,...,C4: the label is field 1, the material is field 2, and the polynomial
    // coefficients are fields 3 to 7.
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, 1, label);
    const int material = vdm_ANSFil_Int(fil, 2);
    double c[5];
    for (int k = 0; k < 5; ++k)
        c[k] = vdm_ANSFil_Real(fil, 3 + k);
    // With C1 to C4 all zero the property does not depend on temperature. C0 is stored under table
    // 0, whatever MPTEMP holds.
    if (c[1] == 0.0 && c[2] == 0.0 && c[3] == 0.0 && c[4] == 0.0) {
        if (vdm_ANSFilReal* entry = Entry(fil, label, material, 0))
            vdm_ANSFil_StoreValues(fil, entry, 1, 1, c);
        return;
    }
    const int table = vdm_ANSFil_TempTable(fil);
    if (table == 0)
        return;
    void* value = nullptr;
    // The entry gets one value for each temperature of its table.
    vsy_HashTableLookup(fil->temptables, table, &value);
    const auto* temps = static_cast<vdm_ANSFilReal*>(value);
    vdm_ANSFilReal* entry = Entry(fil, label, material, table);
    if (!temps || !entry)
        return;
    for (int k = 1; k <= temps->count && fil->ierr == 0; ++k) {
        const double t = temps->values[k];
        // Horner form of C0 + C1 t + C2 t² + C3 t³ + C4 t⁴. For example, C0 = 200, C1 = -0.1 and t
        // = 100 give 190.
        const double v = c[0] + t * (c[1] + t * (c[2] + t * (c[3] + t * c[4])));
        vdm_ANSFil_StoreValues(fil, entry, k, 1, &v);
    }
}

void vdm_ANSFil_MPDATA(vdm_ANSFil* fil)
{
    // MPDATA,Lab,MAT,STLOC,C1,... or MPDATA,R5.0,LENGTH,Lab,MAT,STLOC,C1,...
    const int at = R5(fil) ? 3 : 1;
    char label[VDM_ANSFILIO_FIELD];
    vdm_ANSFilioFieldText(fil->io, at, label);
    const int material = vdm_ANSFil_Int(fil, at + 1);
    // STLOC below 1, including a blank field, starts at position 1.
    int start = vdm_ANSFil_Int(fil, at + 2);
    if (start < 1)
        start = 1;
    const int n = vdm_ANSFil_NumFields(fil);
    double values[VDM_ANSFILIO_MAXFIELDS];
    int count = 0;
    // All fields after STLOC are data values, one for each table position from STLOC on.
    for (int k = at + 3; k < n; ++k)
        values[count++] = vdm_ANSFil_Real(fil, k);
    // The entry is keyed by the current table, so data given with different temperature tables are
    // kept apart.
    const int table = vdm_ANSFil_TempTable(fil);
    if (table == 0)
        return;
    if (vdm_ANSFilReal* entry = Entry(fil, label, material, table))
        vdm_ANSFil_StoreValues(fil, entry, start, count, values);
}

// ---------------------------------------------------------------- element properties

namespace {

// Real constant n of a set; 0 where the set gives none.
double RealAt(const vdm_ANSFilReal* r, int n)
{
    // Real constants are 1-based. A missing set or an index outside it reads as 0, so absent
    // constants need no special case.
    return r && n >= 1 && n <= r->count ? r->values[n] : 0.0;
}

// Shells whose thickness is read from real constants: the first and last constant of the
// corner thicknesses and the constant of the non-structural mass (0 none).
struct ShellReals
{
    // Element routine number, first and last real constant of the corner thicknesses, and constant
    // of the non-structural mass.
    int routine, first, last, mass;
};
// For example, routine 41 reads corner thicknesses from constants 1 to 4 and its mass from
// constant 7. Routine 163 reads thicknesses from constants 3 to 6 and has no mass.
const ShellReals kShells[] = {{28, 1, 1, 3},   {41, 1, 4, 7},   {43, 1, 4, 8},   {143, 1, 4, 8},
                              {51, 1, 2, 3},   {61, 1, 2, 3},   {57, 1, 4, 0},   {63, 1, 4, 19},
                              {93, 1, 4, 6},   {150, 1, 4, 6},  {181, 1, 4, 6},  {163, 3, 6, 0}};

// Linear search of kShells. Null means the routine takes its thickness from somewhere else.
const ShellReals* ShellOf(int routine)
{
    for (const ShellReals& s : kShells)
        if (s.routine == routine)
            return &s;
    return nullptr;
}

void ShellFromReals(vis_EProp* p, const ShellReals& s, const vdm_ANSFilReal* r)
{
    // A single thickness constant stores one value of property value 7.
    if (s.first == s.last) {
        vis_EPropSetValued(p, 7, RealAt(r, s.first));
    } else {
        double t[4] = {};
        const int n = s.last - s.first + 1;
        for (int k = 0; k < n && k < 4; ++k)
            t[k] = RealAt(r, s.first + k);
        // A zero corner takes the first corner's thickness. For example, 0.5, 0, 0.6, 0 becomes
        // 0.5, 0.5, 0.6, 0.5. Routines with only two constants leave corners 3 and 4 at 0, which
        // vdm_ANSFil_ReadThickness replaces with the first.
        for (int k = 1; k < n && k < 4; ++k)
            if (t[k] == 0.0)
                t[k] = t[0];
        vis_EPropSetValuedv(p, 7, t);
    }
    // The mass is stored only when its constant is nonzero, so a 0 leaves value 11 unset.
    if (s.mass != 0 && RealAt(r, s.mass) != 0.0)
        vis_EPropSetValued(p, 11, RealAt(r, s.mass));
}

// SHELL91 and SHELL99: layers from real constants, each of stride s from constant 13.
bool LayeredFromReals(vis_EProp* p, int stride, const vdm_ANSFilReal* r)
{
    double given = RealAt(r, 1);
    // Constant 1 is the layer count, capped at kMaxLayers. A non-positive or NaN count gives 0
    // layers.
    int n = given > 0.0 && given < kMaxLayers ? static_cast<int>(given) : given >= kMaxLayers ? kMaxLayers : 0;
    if (n <= 0)
        return true;
    // A nonzero constant 2 marks a symmetric layup, where only the first half is read and the rest
    // mirrors it.
    const bool symmetric = RealAt(r, 2) != 0.0;
    auto* thickness = static_cast<double*>(vsy_MallocArray(n, sizeof(double)));
    auto* angles = static_cast<double*>(vsy_MallocArray(n, sizeof(double)));
    auto* materials = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    const bool ok = thickness && angles && materials;
    if (ok) {
        // For example, n = 5 reads layers 0 to 2. Layer 3 copies layer 1 and layer 4 copies layer
        // 0.
        const int read = symmetric ? (n + 1) / 2 : n;
        for (int i = 0; i < read; ++i) {
            // Layer i takes material, angle and thickness from constants 13, 14 and 15 shifted by
            // stride times i. With stride 6, layer 2 uses constants 25, 26 and 27.
            const double m = RealAt(r, 13 + stride * i);
            // A material number outside the int range becomes 0.
            materials[i] = m > INT_MIN && m < INT_MAX ? static_cast<int>(m) : 0;
            angles[i] = RealAt(r, 14 + stride * i);
            thickness[i] = RealAt(r, 15 + stride * i);
        }
        for (int i = read; i < n; ++i) {
            const int mirror = n - 1 - i;
            materials[i] = materials[mirror];
            angles[i] = angles[mirror];
            thickness[i] = thickness[mirror];
        }
        double total = 0.0;
        for (int i = 0; i < n; ++i)
            total += thickness[i];
        vdm_ANSLib_SetLayers(p, n, thickness, materials, angles, nullptr);
        // The total of all layer thicknesses becomes the shell's single thickness.
        vis_EPropSetValued(p, 7, total);
        if (RealAt(r, 6) != 0.0)
            vis_EPropSetValued(p, 11, RealAt(r, 6));
    }
    vsy_Free(thickness);
    vsy_Free(angles);
    vsy_Free(materials);
    // False only when a buffer could not be obtained.
    return ok;
}

// Layer materials 0 of a layered shell section become the combination's material.
bool LayerMaterials(vis_EProp* p, int material)
{
    int eclass = 0, layered = 0, n = 0;
    vis_EPropGetClass(p, &eclass);
    int flag = 0;
    vis_EPropValueFlag(p, 89, &flag);
    // Only class 2 properties whose value 89 is set are considered. Any other property is left as
    // it is.
    if (eclass != 2 || flag != 1)
        return true;
    vis_EPropValueInteger(p, 89, &layered);
    vis_EPropValueInteger(p, 96, &n);
    // Layered sections are marked by value 89 equal to 2, with the layer count in value 96.
    if (layered != 2 || n <= 0)
        return true;
    auto* materials = static_cast<int*>(vsy_MallocArray(n, sizeof(int)));
    if (!materials)
        return false;
    // Zeroed first, so a layer whose material is not read also counts as 0 and takes the
    // combination's material.
    std::memset(materials, 0, sizeof(int) * static_cast<std::size_t>(n));
    vis_EPropValueInteger(p, 99, materials);
    for (int k = 0; k < n; ++k)
        if (materials[k] == 0)
            materials[k] = material;
    vis_EPropSetValueiv(p, 99, materials);
    vsy_Free(materials);
    return true;
}

} // namespace

// Builds one element property for each combination in fil->combinations. Each key reads "material
// real section type" and its value is the property id. The property is filled from the element
// type's routine, the real constant set and the section, then stored in fil->eprops under that id.
// Returns 0, or the reported memory error.
int vdm_ANSFil_BuildProperties(vdm_ANSFil* fil)
{
    bool memory = true;
    vsy_DictionaryVisit(fil->combinations, [&](const char* text, void* value) {
        const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(value));
        int material = 0, real = 0, section = 0, type = 0;
        // Malformed keys and element type -1 produce no property.
        if (std::sscanf(text, "%d %d %d %d", &material, &real, &section, &type) != 4 || type == -1)
            return true;
        const int* keys = vdm_ANSFil_Type(fil, type);
        if (!keys)
            return true;
        // The routine number is the first element type key plus one, and picks every
        // routine-specific branch below.
        const int routine = keys[0] + 1;
        int feature = 0;
        vis_ANSElemFeature(routine, keys, &feature);
        // Routines without a feature get no property.
        if (feature == 0)
            return true;
        vis_EProp* p = vis_EPropBegin();
        if (!p) {
            memory = false;
            return false;
        }
        vis_EPropDef(p, feature);
        void* found = nullptr;
        vsy_HashTableLookup(fil->reals, real, &found);
        const auto* r = static_cast<const vdm_ANSFilReal*>(found);
        found = nullptr;
        vsy_HashTableLookup(fil->sections, section, &found);
        auto* s = static_cast<vis_EProp*>(found);
        // Copies the section and fills its layer materials. LayerMaterials is called before the &&
        // test, so it runs even after an earlier failure, and memory stays false once it is false.
        auto copySection = [&]() {
            if (s) {
                vis_EPropCopy(p, s);
                memory = LayerMaterials(p, material) && memory;
            }
        };
        const ShellReals* shell = ShellOf(routine);
        // With neither constants nor section, the property carries only the material.
        if (!r && !s) {
            vis_EPropSetValuei(p, 0, material);
        } else if (routine == 4 || routine == 44) {
            // BEAM4 and BEAM44: the section first, then the constants.
            copySection();
            if (r) {
                // Constants 1, 2 and 3 go to values 14, 16 and 15, in that order.
                vis_EPropSetValued(p, 14, RealAt(r, 1));
                vis_EPropSetValued(p, 16, RealAt(r, 2));
                vis_EPropSetValued(p, 15, RealAt(r, 3));
                if (routine == 4) {
                    vis_EPropSetValued(p, 18, RealAt(r, 8));
                    vis_EPropSetValued(p, 22, RealAt(r, 9));
                    vis_EPropSetValued(p, 21, RealAt(r, 10));
                    vis_EPropSetValued(p, 11, RealAt(r, 12));
                } else {
                    vis_EPropSetValued(p, 18, RealAt(r, 6));
                }
            }
            // The material is set after the section copy, so the combination's material is the one
            // the property ends with.
            vis_EPropSetValuei(p, 0, material);
        } else if (routine == 188 || routine == 189) {
            copySection();
            vis_EPropSetValuei(p, 0, material);
        } else if (shell || routine == 91 || routine == 99 || routine == 14 || routine == 21) {
            if (!r) {
                copySection();
            } else if (shell) {
                ShellFromReals(p, *shell, r);
            } else if (routine == 91 || routine == 99) {
                memory = LayeredFromReals(p, routine == 91 ? 6 : 3, r) && memory;
            } else if (routine == 14) {
                vis_EPropSetValued(p, 47, RealAt(r, 1));
                vis_EPropSetValued(p, 48, RealAt(r, 2));
                const int k2 = keys[2];
                // Element key 2 chooses the degree of freedom: 7 becomes 10, 8 becomes 7, and
                // other values stay unchanged. A result of 0 sets nothing.
                const int dof = k2 == 7 ? 10 : k2 == 8 ? 7 : k2;
                if (dof != 0) {
                    vis_EPropSetValuei(p, 49, dof);
                    vis_EPropSetValuei(p, 50, dof);
                }
            } else {
                const int k3 = keys[3];
                const double r1 = RealAt(r, 1);
                // With key 3 equal to 0, constants 1 to 3 are three masses and constants 4 to 6
                // fill the first three of six inertia values.
                if (k3 == 0) {
                    const double m[3] = {r1, RealAt(r, 2), RealAt(r, 3)};
                    const double i[6] = {RealAt(r, 4), RealAt(r, 5), RealAt(r, 6), 0.0, 0.0, 0.0};
                    vis_EPropSetValuedv(p, 51, m);
                    vis_EPropSetValuedv(p, 53, i);
                } else if (k3 == 2 || k3 == 3 || k3 == 4) {
                    const double m[3] = {r1, r1, r1};
                    vis_EPropSetValuedv(p, 51, m);
                    if (k3 == 3) {
                        const double i[6] = {0.0, 0.0, RealAt(r, 2), 0.0, 0.0, 0.0};
                        vis_EPropSetValuedv(p, 53, i);
                    }
                }
            }
            // Layered routines 91 and 99 carry their materials in the layers, so value 0 is not
            // set.
            if (routine != 91 && routine != 99)
                vis_EPropSetValuei(p, 0, material);
        } else {
            vis_EPropSetValuei(p, 0, material);
        }
        // The section's name is passed on, including when its values were replaced by real
        // constants.
        if (s) {
            char name[VIS_NAME_SIZE];
            name[0] = '\0';
            vis_EPropGetName(s, name);
            vis_EPropSetName(p, name);
        }
        vis_EPropSetId(p, id);
        vsy_HashTableInsert(fil->eprops, id, p);
        // A property the table did not take is ended here, so it is not lost.
        if (vsy_ObjectError(fil->eprops) == SYS_ERROR_MEMORY) {
            vis_EPropEnd(p);
            memory = false;
            return false;
        }
        vsy_ObjectError(p);
        return memory;
    });
    if (!memory)
        return vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Element properties");
    return 0;
}

// ---------------------------------------------------------------- materials

namespace {

// A material data entry as a piecewise-linear curve of its label.
struct Curve
{
    char label[16];
    int material;
    int n;
    double* x;
    double* y;
};

// Piecewise-linear value of a curve at t, assuming ascending x. Outside the range, the end
// segments are extended. For example, x = 0, 100 and y = 200, 180 give 190 at t = 50.
double Eval(const Curve* c, double t)
{
    if (!c || c->n <= 0)
        return 0.0;
    if (c->n == 1)
        return c->y[0];
    int k = 0;
    // k stops at n - 2, so temperatures beyond the last point use the last segment.
    while (k < c->n - 2 && t > c->x[k + 1])
        ++k;
    const double dx = c->x[k + 1] - c->x[k];
    // Two equal temperatures would divide by zero, so the lower point's value is used.
    if (dx == 0.0)
        return c->y[k];
    return c->y[k] + (c->y[k + 1] - c->y[k]) * (t - c->x[k]) / dx;
}

// Collects the curves of all material data entries and turns the entries of one material number
// into a vis_MProp. memory turns false on any allocation failure, and function also sets it when
// storing a curve fails.
struct Materials
{
    vdm_ANSFil* fil;
    Curve* curves = nullptr;
    int count = 0;
    bool memory = true;

    // The last entry of a label among curves[first .. last - 1].
    Curve* find(int first, int last, const char* label) const
    {
        // The last match is kept, so when a label occurs more than once the later entry in the
        // array wins.
        Curve* found = nullptr;
        for (int k = first; k < last; ++k)
            if (std::strcmp(curves[k].label, label) == 0)
                found = &curves[k];
        return found;
    }

    // A new function of the curves (one value each per point, merged when several); 0
    // without memory.
    int function(int n, const Curve* const* parts)
    {
        // Function numbers are exhausted. It returns 0 without marking a memory failure, so the
        // value is simply not set.
        if (fil->numfunctions == INT_MAX)
            return 0;
        vis_TCurve* made[3] = {};
        vis_TCurve* result = vis_TCurveBegin();
        bool ok = result != nullptr;
        // A missing member is 0 at the points of the first member given, so that it adds no
        // points of its own to the merge.
        const Curve* reference = nullptr;
        for (int k = 0; k < n && !reference; ++k)
            reference = parts[k];
        double* zeros = reference ? static_cast<double*>(vsy_MallocArray(reference->n, sizeof(double))) : nullptr;
        ok = ok && reference && zeros;
        if (ok)
            std::memset(zeros, 0, sizeof(double) * static_cast<std::size_t>(reference->n));
        for (int k = 0; k < n && ok; ++k) {
            // A single member fills the result directly. Several members each get a temporary
            // curve, which is merged into the result.
            vis_TCurve* c = n == 1 ? result : (made[k] = vis_TCurveBegin());
            ok = c != nullptr;
            if (!ok)
                break;
            vis_TCurveDef(c, 0, 1);
            const Curve* part = parts[k];
            vis_TCurveSetPWLineardv(c, part ? part->n : reference->n, part ? part->x : reference->x,
                                    part ? part->y : zeros);
        }
        vsy_Free(zeros);
        if (ok && n > 1) {
            vis_TCurveDef(result, 0, n);
            vis_TCurveMerge(result, n, made);
        }
        // The temporary curves are no longer needed after the merge. Only the result is kept.
        for (vis_TCurve* c : made)
            if (c)
                vis_TCurveEnd(c);
        // numfunctions advances only after the curve is stored, so a failure does not use up a
        // number.
        const int id = fil->numfunctions + 1;
        if (ok) {
            vis_TCurveSetId(result, id);
            ok = vsy_ObjectError(result) == 0;
        }
        if (ok) {
            vsy_HashTableInsert(fil->tcurves, id, result);
            ok = vsy_ObjectError(fil->tcurves) == 0;
        }
        if (!ok) {
            if (result)
                vis_TCurveEnd(result);
            memory = false;
            return 0;
        }
        fil->numfunctions = id;
        return id;
    }

    void put(vis_MProp* m, int type, const Curve* c)
    {
        if (!c)
            return;
        // A one-point curve is stored as a plain value, and anything longer becomes a temperature
        // function.
        if (c->n == 1)
            vis_MPropSetValued(m, type, c->y[0]);
        else if (const int id = function(1, &c))
            vis_MPropSetValueId(m, type, id);
    }

    void triple(vis_MProp* m, int type, const Curve* a, const Curve* b, const Curve* c)
    {
        const Curve* parts[3] = {a, b, c};
        bool constant = true;
        // A missing member counts as constant, so three missing or single-valued members give a
        // plain vector with 0 for each missing one.
        for (const Curve* p : parts)
            constant = constant && (!p || p->n == 1);
        if (constant) {
            double v[3];
            for (int k = 0; k < 3; ++k)
                v[k] = parts[k] ? parts[k]->y[0] : 0.0;
            vis_MPropSetValuedv(m, type, v);
        } else if (const int id = function(3, parts)) {
            vis_MPropSetValueId(m, type, id);
        }
    }

    // A Poisson ratio of the minor kind to the major one: nu times e1 over e2 at each point.
    static void toMajor(Curve* nu, const Curve* e1, const Curve* e2)
    {
        // All three curves are needed. Otherwise the ratio is left as given.
        if (!nu || !e1 || !e2)
            return;
        for (int k = 0; k < nu->n; ++k) {
            const double d = Eval(e2, nu->x[k]);
            // Changes the stored curve in place. For example, nu = 0.3, e1 = 200 and e2 = 100 give
            // 0.6. A zero e2 gives 0.
            nu->y[k] = d == 0.0 ? 0.0 : nu->y[k] * Eval(e1, nu->x[k]) / d;
        }
    }

    // curves[first .. last - 1] all share one material number. An existing vis_MProp for that
    // number is reused and filled again, and a new one is stored in fil->mprops.
    void build(int first, int last)
    {
        const int number = curves[first].material;
        void* found = nullptr;
        vsy_HashTableLookup(fil->mprops, number, &found);
        auto* m = static_cast<vis_MProp*>(found);
        if (!m) {
            m = vis_MPropBegin();
            if (m) {
                vsy_HashTableInsert(fil->mprops, number, m);
                if (vsy_ObjectError(fil->mprops)) {
                    vis_MPropEnd(m);
                    m = nullptr;
                }
            }
            if (!m) {
                memory = false;
                return;
            }
        }
        vis_MPropSetId(m, number);
        auto at = [&](const char* label) { return find(first, last, label); };
        bool orthotropic = false;
        // Any Y or Z direction label makes the material orthotropic (definition 2). Otherwise it
        // is isotropic (definition 0).
        for (const char* label : {"EY", "EZ", "PRYZ", "PRXZ", "NUYZ", "NUXZ", "ALPY", "ALPZ", "GYZ", "GXZ", "KYY", "KZZ"})
            orthotropic = orthotropic || at(label);
        vis_MPropDef(m, orthotropic ? 2 : 0);
        if (!orthotropic) {
            const Curve* ex = at("EX");
            put(m, 1, ex);
            if (ex) {
                // PRXY takes precedence over NUXY. When EX exists with neither, a Poisson ratio of
                // 0.3 is used.
                if (const Curve* pr = at("PRXY") ? at("PRXY") : at("NUXY"))
                    put(m, 2, pr);
                else
                    vis_MPropSetValued(m, 2, 0.3);
            }
            put(m, 4, at("ALPX"));
            put(m, 19, at("KXX"));
        } else {
            Curve *ex = at("EX"), *ey = at("EY"), *ez = at("EZ");
            triple(m, 7, ex, ey, ez);
            Curve *nxy = at("NUXY"), *nyz = at("NUYZ"), *nxz = at("NUXZ");
            // NU labels are minor ratios and are converted with the moduli before storing. The PR
            // labels are used only when no NU label exists.
            if (nxy || nyz || nxz) {
                toMajor(nxy, ex, ey);
                toMajor(nyz, ey, ez);
                toMajor(nxz, ex, ez);
                triple(m, 8, nxy, nyz, nxz);
            } else {
                triple(m, 8, at("PRXY"), at("PRYZ"), at("PRXZ"));
            }
            triple(m, 9, at("GXY"), at("GYZ"), at("GXZ"));
            triple(m, 10, at("ALPX"), at("ALPY"), at("ALPZ"));
            triple(m, 25, at("KXX"), at("KYY"), at("KZZ"));
        }
        // Reference temperature, density and C are stored the same way for both kinds of material.
        put(m, 6, at("REFT"));
        put(m, 0, at("DENS"));
        put(m, 20, at("C"));
        vsy_ObjectError(m);
    }
};

} // namespace

// Turns every material data entry into a curve of its table's temperatures against its values,
// groups the curves by material number and builds each material. Returns 0, a format error for a
// table whose length does not match its data, or a memory error. All curve buffers are released on
// every path after the array is made.
int vdm_ANSFil_BuildMaterials(vdm_ANSFil* fil)
{
    Materials all{fil};
    int entries = 0;
    // The first visit only counts entries, so the curve array can be sized at once.
    vsy_DictionaryVisit(fil->matdata, [&](const char*, void*) {
        ++entries;
        return true;
    });
    // No material data means no materials, which is not an error.
    if (entries == 0)
        return 0;
    all.curves = static_cast<Curve*>(vsy_MallocArray(entries, sizeof(Curve)));
    if (!all.curves)
        return vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Materials");
    int failed = 0;
    vsy_DictionaryVisit(fil->matdata, [&](const char* name, void* value) {
        const auto* data = static_cast<const vdm_ANSFilReal*>(value);
        char label[VDM_ANSFILIO_FIELD];
        int material = 0, table = 0;
        // The entry name is parsed back into label, material and table. Labels of 16 characters or
        // more do not fit Curve::label, and empty sets are skipped.
        if (std::sscanf(name, "%255s %d %d", label, &material, &table) != 3 || std::strlen(label) >= 16 ||
            data->count < 1)
            return true;
        Curve c{};
        std::strcpy(c.label, label);
        c.material = material;
        const vdm_ANSFilReal* temps = nullptr;
        if (table != 0) {
            void* found = nullptr;
            vsy_HashTableLookup(fil->temptables, table, &found);
            temps = static_cast<const vdm_ANSFilReal*>(found);
            // A temperature-dependent entry must have exactly one value per temperature of its
            // table.
            if (!temps || temps->count != data->count) {
                char text[VDM_ANSFILIO_FIELD + 64];
                vsy_StringFormat(text, sizeof text, "Incompatible temperature dependency for %s,%d", label,
                                 material);
                failed = vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_FORMAT, text);
                return false;
            }
        }
        // Table 0 entries are constants: one point at temperature 0 holding the first value.
        c.n = temps ? data->count : 1;
        c.x = static_cast<double*>(vsy_MallocArray(c.n, sizeof(double)));
        c.y = static_cast<double*>(vsy_MallocArray(c.n, sizeof(double)));
        if (!c.x || !c.y) {
            vsy_Free(c.x);
            vsy_Free(c.y);
            all.memory = false;
            return false;
        }
        for (int k = 0; k < c.n; ++k) {
            // Stored sets are 1-based, and curves are 0-based.
            c.x[k] = temps ? temps->values[k + 1] : 0.0;
            c.y[k] = data->values[k + 1];
        }
        all.curves[all.count++] = c;
        return true;
    });
    // Materials in number order, each label's entries in the order the names sort.
    std::stable_sort(all.curves, all.curves + all.count,
                     [](const Curve& a, const Curve& b) { return a.material < b.material; });
    // Consecutive runs of one material number form a group. Building stops at the first failure.
    for (int first = 0; failed == 0 && all.memory && first < all.count;) {
        int last = first + 1;
        while (last < all.count && all.curves[last].material == all.curves[first].material)
            ++last;
        all.build(first, last);
        first = last;
    }
    for (int k = 0; k < all.count; ++k) {
        vsy_Free(all.curves[k].x);
        vsy_Free(all.curves[k].y);
    }
    vsy_Free(all.curves);
    if (failed)
        return failed;
    if (!all.memory)
        return vdm_ANSFil_Error(fil, kOpen, SYS_ERROR_MEMORY, "Materials");
    return 0;
}

// ---------------------------------------------------------------- thickness

int vdm_ANSFil_ReadThickness(vdm_ANSFil* fil, double* values, std::int64_t length)
{
    // Fills values with a thickness for each node of each shell element, at the same positions as
    // the connection's element-node index. Entries of other elements are left unchanged.
    vis_Connect* c = fil->connect;
    std::int64_t total = 0;
    vis_ConnectLngElemNode(c, &total);
    // The buffer must hold exactly one value per element node of the whole connection.
    if (total != length) {
        fil->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_ANSFilReadDataset", SYS_ERROR_VALUE,
                         "Buffer length= %lld does not match the dataset, identifier= %d",
                         static_cast<long long>(length), 1050);
        return SYS_ERROR_VALUE;
    }
    for (int e = 1; e <= fil->numelems; ++e) {
        int feature = 0, property = 0;
        vis_ConnectElemAssoc(c, 0, 1, &e, &feature);
        vis_ConnectElemAssoc(c, 2, 1, &e, &property);
        // Only elements of feature 2 are given thicknesses.
        if (feature != 2)
            continue;
        void* found = nullptr;
        vsy_HashTableLookup(fil->eprops, property, &found);
        auto* p = static_cast<vis_EProp*>(found);
        int flag = 0;
        if (p)
            vis_EPropValueFlag(p, 7, &flag);
        // Elements whose property has no thickness value 7 are skipped.
        if (flag != 1)
            continue;
        double thickness[4] = {};
        vis_EPropValueDouble(p, 7, thickness);
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        vis_ConnectNumElemNode(c, e, &n);
        std::int64_t position = 0;
        vis_ConnectIndElemNodeLng(c, e, &position);
        // Elements whose nodes would fall outside the buffer are skipped rather than written
        // partly.
        if (n <= 0 || position < 0 || position + n > length)
            continue;
        int corners = 0;
        vis_ShapeNumCorn(shape, n, &corners);
        // The shape's corner count is capped at the element's node count, so writes stay within
        // this element's entries.
        if (corners > n)
            corners = n;
        double* v = values + position;
        // A corner without a value of its own (a single thickness, a 0 among several) takes
        // the first.
        for (int k = 0; k < corners; ++k)
            v[k] = k < 4 && thickness[k] != 0.0 ? thickness[k] : thickness[0];
        // When maxi is 3, the values of the remaining nodes are computed from the corner values by
        // vis_ShapeMidsidedv.
        if (maxi == 3)
            vis_ShapeMidsidedv(shape, maxi, maxj, maxk, 1, v);
    }
    return 0;
}
