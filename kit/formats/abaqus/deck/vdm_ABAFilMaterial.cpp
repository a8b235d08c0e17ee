// The material keywords (third scan): *ELASTIC, *DENSITY, *SPECIFIC HEAT, *CONDUCTIVITY,
// *EXPANSION, *FAIL STRESS, *FAIL STRAIN and *HYPERELASTIC fill the current material, the one
// the last *MATERIAL named (none after *STEP: the keyword is then passed over).
//
// Their data lines are tables over temperature: an entry holds the property's values, a
// temperature and, with DEPENDENCIES, values of field variables (eight values a line; the
// field variables are not kept). A property of one entry is stored as its values; one of
// several entries as a curve over the temperatures (vdm_ABAFil_TableCurve) whose number
// the material keeps instead of the values.
#include <algorithm>
#include <cstring>

#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/model/objects/vis_MProp.h"

namespace {

// Material types.
enum { kIsotropic = 0, kOrthotropic = 2, kAnisotropic = 3, kHyperelastic = 4 };

// The entries of a property: a temperature each and nval values.
struct Table
{
    int nval;
    vdm_ABAFilArray<double> temperature, values;

    explicit Table(int n) : nval(n) {}
    int entries() const { return temperature.n; }
    bool add(vdm_ABAFil* fil, double t, const double* v)
    {
        bool ok = temperature.push(t);
        for (int k = 0; k < nval && ok; ++k)
            ok = values.push(v[k]);
        if (!ok)
            vdm_ABAFil_OutOfMemory(fil, "Material");
        return ok;
    }
};

// Stores a property: the values of its one entry, or a curve of several (the temperature
// flag then set when asked); nothing without an entry (a curve without points cannot be
// evaluated). False on failure.
bool Store(vdm_ABAFil* fil, vis_MProp* material, int type, const Table& table, bool flagTemperature)
{
    const int n = table.entries();
    if (n == 1) {
        vis_MPropSetValuedv(material, type, table.values.v);
    } else if (n > 1) {
        const int id = vdm_ABAFil_TableCurve(fil, table.nval, n, table.temperature.v, table.values.v);
        if (id == 0)
            return false;
        vis_MPropSetValueId(material, type, id);
        if (flagTemperature)
            vdm_ABAFil_Root(fil)->hastempdep = 1;
    }
    return !vdm_ABAFil_Failed(fil, material);
}

// Component c of every entry of a table as a table of its own.
bool Component(vdm_ABAFil* fil, const Table& table, int c, Table& out)
{
    for (int e = 0; e < table.entries(); ++e)
        if (!out.add(fil, table.temperature.v[e], &table.values.v[e * table.nval + c]))
            return false;
    return true;
}

// The number of field variables (DEPENDENCIES), none for a negative value.
int Dependencies(vdm_ABAFil* fil, int i)
{
    return std::max(0, vdm_ABAFil_ParamInt(fil, i));
}

// The keyword line of a keyword that knows only DEPENDENCIES: the number of field variables;
// other parameters are logged.
int OnlyDependencies(vdm_ABAFil* fil)
{
    int d = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        if (vdm_ABAFil_Match(vdm_ABAFil_ParamName(fil, i), "DEPENDENCIES", 2))
            d = Dependencies(fil, i);
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    return d;
}

// Reads n further lines of an entry that must be data lines: false (code 3) when one is not.
bool RequiredLines(vdm_ABAFil* fil, int n)
{
    for (int k = 0; k < n; ++k)
        if (!vdm_ABAFil_RequiredLine(fil))
            return false;
    return true;
}

// Passes over n lines of an entry (the end of the data ends it).
void SkipLines(vdm_ABAFil* fil, int n)
{
    for (int k = 0; k < n && vdm_ABAFil_DataLine(fil); ++k) {
    }
}

void SetType(vis_MProp* material, int type)
{
    if (material->type != type)
        vis_MPropReDef(material, type);
}

// A "TYPE" value of the conductivity and expansion keywords: isotropic, ORTHO, ANISO; -1
// for another (logged).
int ThreeTypes(vdm_ABAFil* fil, int i)
{
    const char* value = vdm_ABAFil_ParamText(fil, i);
    if (vdm_ABAFil_Match(value, "ISO", 2))
        return kIsotropic;
    if (vdm_ABAFil_Match(value, "ORTHO", 2))
        return kOrthotropic;
    if (vdm_ABAFil_Match(value, "ANISO", 2))
        return kAnisotropic;
    vdm_ABAFil_NoteValue(fil, i);
    return -1;
}

// The elastic forms.
enum { kIso, kEngineering, kLamina, kOrtho, kAniso };

// Engineering constants and lamina: E, nu and G vectors of three.
bool ElasticConstants(vdm_ABAFil* fil, vis_MProp* material, bool lamina, int x)
{
    Table table(9);
    while (vdm_ABAFil_EntryLine(fil)) {
        // E, nu (12, 23, 13) and G (12, 23, 13) of the entry.
        double v[9] = {}, t = 0.0;
        const auto item = [fil](int i) { return vdm_ABAFil_ItemReal(fil, i); };
        if (lamina) {
            // E1, E2, nu12, G12, G13, G23, temperature.
            const double line[9] = {item(0), item(1), 0.0, item(2), 0.0, 0.0, item(3), item(5), item(4)};
            std::memcpy(v, line, sizeof v);
            t = item(6);
            if (!RequiredLines(fil, x))
                return false;
        } else {
            // E1, E2, E3, nu12, nu13, nu23, G12, G13; then G23 and the temperature (item 5).
            const double line[9] = {item(0), item(1), item(2), item(3), item(5), item(4), item(6), 0.0, item(7)};
            std::memcpy(v, line, sizeof v);
            if (vdm_ABAFil_DataLine(fil)) {
                v[7] = item(0);
                t = item(5);
                SkipLines(fil, x);
            }
        }
        if (fil->ierr != 0 || !table.add(fil, t, v))
            return false;
    }
    if (fil->ierr != 0)
        return false;
    for (int k = 0; k < 3; ++k) {
        Table vector(3);
        for (int e = 0; e < table.entries(); ++e)
            if (!vector.add(fil, table.temperature.v[e], &table.values.v[e * 9 + 3 * k]))
                return false;
        if (!Store(fil, material, 7 + k, vector, false))
            return false;
    }
    return true;
}

// Orthotropic and anisotropic: the 21 terms of the stiffness matrix (upper triangle of the
// 6 x 6 matrix over 11, 22, 33, 12, 23, 13, column by column).
bool ElasticMatrix(vdm_ABAFil* fil, vis_MProp* material, bool aniso, int x)
{
    Table table(21);
    while (vdm_ABAFil_EntryLine(fil)) {
        double d[21] = {}, t = 0.0;
        const auto item = [fil](int i) { return vdm_ABAFil_ItemReal(fil, i); };
        for (int k = 0; k < (aniso ? 8 : 6); ++k)
            d[k] = item(k);
        if (!aniso) {
            d[9] = item(6);
            d[20] = item(7);
            if (vdm_ABAFil_DataLine(fil)) {
                d[14] = item(0);
                t = item(1);
            }
        } else if (vdm_ABAFil_DataLine(fil)) {
            d[8] = item(0), d[9] = item(1);
            for (int k = 0; k < 4; ++k)
                d[15 + k] = item(2 + k);
            d[20] = item(6), d[10] = item(7);
            if (vdm_ABAFil_DataLine(fil)) {
                d[11] = item(0), d[12] = item(1), d[13] = item(2), d[19] = item(3), d[14] = item(4);
                t = item(5);
            }
        }
        SkipLines(fil, x);
        if (fil->ierr != 0 || !table.add(fil, t, d))
            return false;
    }
    return fil->ierr == 0 && Store(fil, material, 11, table, false);
}

// A table of entries that start every s-th line: the first nval items are the values, the
// item after them the temperature; the lines between are passed over.
bool ReadEntries(vdm_ABAFil* fil, int s, Table& table, int temperatureItem)
{
    for (int line = 0; vdm_ABAFil_EntryLine(fil); ++line) {
        if (line % s != 0)
            continue;
        double v[6] = {};
        for (int k = 0; k < table.nval; ++k)
            v[k] = vdm_ABAFil_ItemReal(fil, k);
        if (!table.add(fil, vdm_ABAFil_ItemReal(fil, temperatureItem), v))
            return false;
    }
    return fil->ierr == 0;
}

} // namespace

void vdm_ABAFil_kwELASTIC(vdm_ABAFil* fil, int)
{
    vis_MProp* material = fil->curmaterial;
    if (!material)
        return;
    int form = kIso, d = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        const char* value = vdm_ABAFil_ParamText(fil, i);
        if (vdm_ABAFil_Match(p, "TYPE", 2)) {
            if (vdm_ABAFil_Match(value, "ISOTROPIC", 2))
                form = kIso;
            else if (vdm_ABAFil_Match(value, "ENGINEERINGCONSTANTS", 2))
                form = kEngineering;
            else if (vdm_ABAFil_Match(value, "LAMINA", 2))
                form = kLamina;
            else if (vdm_ABAFil_Match(value, "ORTHOTROPIC", 2))
                form = kOrtho;
            else if (vdm_ABAFil_Match(value, "ANISOTROPIC", 2))
                form = kAniso;
            else {
                vdm_ABAFil_NoteValue(fil, i);
                return;
            }
        } else if (vdm_ABAFil_Match(p, "DEPENDENCIES", 2)) {
            d = Dependencies(fil, i);
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // b: the values of an entry with its temperature; x: the lines its field variables add.
    static const int kValues[] = {3, 10, 7, 10, 22};
    static const int kTypes[] = {kIsotropic, kOrthotropic, kOrthotropic, kAnisotropic, kAnisotropic};
    const int b = kValues[form];
    const int x = (d + b - 1) / 8 - (b - 1) / 8;
    SetType(material, kTypes[form]);
    if (vdm_ABAFil_Failed(fil, material))
        return;
    if (form == kEngineering || form == kLamina) {
        ElasticConstants(fil, material, form == kLamina, x);
        return;
    }
    if (form == kOrtho || form == kAniso) {
        ElasticMatrix(fil, material, form == kAniso, x);
        return;
    }
    Table modulus(1), poisson(1);
    while (vdm_ABAFil_EntryLine(fil)) {
        const double e = vdm_ABAFil_ItemReal(fil, 0), nu = vdm_ABAFil_ItemReal(fil, 1);
        const double t = vdm_ABAFil_ItemReal(fil, 2);
        if (!RequiredLines(fil, x) || !modulus.add(fil, t, &e) || !poisson.add(fil, t, &nu))
            return;
    }
    if (fil->ierr == 0 && Store(fil, material, 1, modulus, false))
        Store(fil, material, 2, poisson, false);
}

void vdm_ABAFil_kwDENSITY(vdm_ABAFil* fil, int type)
{
    vis_MProp* material = fil->curmaterial;
    if (!material)
        return;
    const int d = OnlyDependencies(fil);
    const int x = d > 6 ? (d - 6) / 8 : 0;
    Table table(1);
    while (vdm_ABAFil_EntryLine(fil)) {
        const double value = vdm_ABAFil_ItemReal(fil, 0);
        if (!table.add(fil, vdm_ABAFil_ItemReal(fil, 1), &value))
            return;
        SkipLines(fil, x);
    }
    if (fil->ierr == 0)
        Store(fil, material, type, table, true);
}

void vdm_ABAFil_kwCONDUCTIVITY(vdm_ABAFil* fil, int)
{
    vis_MProp* material = fil->curmaterial;
    if (!material)
        return;
    int type = kIsotropic, d = 0;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "TYPE", 2)) {
            if ((type = ThreeTypes(fil, i)) < 0)
                return;
        } else if (vdm_ABAFil_Match(p, "DEPENDENCIES", 2)) {
            d = Dependencies(fil, i);
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    SetType(material, type);
    if (vdm_ABAFil_Failed(fil, material))
        return;
    // Isotropic: the conductivity and its temperature, an entry every s lines; the others:
    // kx, ky, kz or six terms and the temperature a line.
    const int x = d > 6 ? (d - 6) / 8 : 0;
    const int nval = type == kIsotropic ? 1 : type == kOrthotropic ? 3 : 6;
    Table table(nval);
    if (ReadEntries(fil, type == kIsotropic ? 1 + x : 1, table, nval))
        Store(fil, material, type == kIsotropic ? 19 : type == kOrthotropic ? 25 : 26, table, true);
}

void vdm_ABAFil_kwEXPANSION(vdm_ABAFil* fil, int)
{
    vis_MProp* material = fil->curmaterial;
    if (!material)
        return;
    int type = kIsotropic, d = 0;
    double zero = 0.0;
    bool user = false;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "TYPE", 2)) {
            if ((type = ThreeTypes(fil, i)) < 0)
                return;
        } else if (vdm_ABAFil_Match(p, "DEPENDENCIES", 2)) {
            d = Dependencies(fil, i);
        } else if (vdm_ABAFil_Match(p, "ZERO", 4)) {
            zero = vdm_ABAFil_ParamReal(fil, i);
        } else if (vdm_ABAFil_Match(p, "USER", 4)) {
            user = true;
        } else {
            vdm_ABAFil_NoteParam(fil, i);
        }
    }
    // The reference temperature; a subroutine's expansion has no data lines.
    if (zero != 0.0) {
        vis_MPropSetValued(material, 6, zero);
        if (vdm_ABAFil_Failed(fil, material))
            return;
    }
    if (user)
        return;
    const int c = type == kIsotropic ? 1 : type == kOrthotropic ? 3 : 6;
    const int x = std::max(0, (d + c + 1 - 8) / 8);
    Table table(c);
    if (!ReadEntries(fil, 1 + x, table, c))
        return;
    if (type == kAnisotropic) {
        // Items xx, yy, zz, xy, zx, yz; stored xx, yy, zz, xy, yz, zx.
        for (int e = 0; e < table.entries(); ++e)
            std::swap(table.values.v[6 * e + 4], table.values.v[6 * e + 5]);
    }
    Store(fil, material, type == kIsotropic ? 4 : type == kOrthotropic ? 10 : 12, table, false);
}

void vdm_ABAFil_kwFAILSTRESS(vdm_ABAFil* fil, int kind)
{
    vis_MProp* material = fil->curmaterial;
    if (!material)
        return;
    const int d = OnlyDependencies(fil);
    // Limits of orthotropic materials only.
    if (material->type != kOrthotropic)
        return;
    // Xt, Xc, Yt, Yc, S and the temperature (item 7) a line.
    Table table(5);
    while (vdm_ABAFil_EntryLine(fil)) {
        double v[5];
        for (int k = 0; k < 5; ++k)
            v[k] = vdm_ABAFil_ItemReal(fil, k);
        if (!table.add(fil, vdm_ABAFil_ItemReal(fil, 7), v) || !RequiredLines(fil, d / 8))
            return;
    }
    if (fil->ierr != 0)
        return;
    const int first = kind == 1 ? 13 : 34;
    for (int k = 0; k < 5; ++k) {
        Table limit(1);
        if (!Component(fil, table, k, limit) || !Store(fil, material, first + k, limit, false))
            return;
    }
}

void vdm_ABAFil_kwHYPERELASTIC(vdm_ABAFil* fil, int)
{
    vis_MProp* material = fil->curmaterial;
    if (!material)
        return;
    enum { kPolynomial, kNeoHooke, kMooneyRivlin };
    int form = kPolynomial, order = 1;
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i) {
        const char* p = vdm_ABAFil_ParamName(fil, i);
        if (vdm_ABAFil_Match(p, "NEOHOOKE", 4))
            form = kNeoHooke;
        else if (std::strcmp(p, "N") == 0)
            order = vdm_ABAFil_ParamInt(fil, i);
        else if (vdm_ABAFil_Match(p, "POLYNOMIAL", 4))
            form = kPolynomial;
        else if (vdm_ABAFil_Match(p, "MOONEYRIVLIN", 4))
            form = kMooneyRivlin;
        else
            vdm_ABAFil_NoteParam(fil, i);
    }
    vis_MPropDef(material, kHyperelastic);
    if (vdm_ABAFil_Failed(fil, material))
        return;
    double c[27] = {}, dv[6] = {};
    // The first line only: C10 and D1 (neo-Hooke); C10, C01 and D1 (Mooney-Rivlin).
    if (vdm_ABAFil_DataLine(fil)) {
        if (form == kNeoHooke) {
            c[0] = vdm_ABAFil_ItemReal(fil, 0);
            dv[0] = vdm_ABAFil_ItemReal(fil, 1);
            order = 1;
        } else if (form == kMooneyRivlin) {
            c[0] = vdm_ABAFil_ItemReal(fil, 0);
            c[1] = vdm_ABAFil_ItemReal(fil, 1);
            dv[0] = vdm_ABAFil_ItemReal(fil, 2);
            order = 1;
        }
    }
    if (fil->ierr != 0)
        return;
    vis_MPropSetValuei(material, 31, order);
    vis_MPropSetValuedv(material, 29, c);
    vis_MPropSetValuedv(material, 30, dv);
    vdm_ABAFil_Failed(fil, material);
}
