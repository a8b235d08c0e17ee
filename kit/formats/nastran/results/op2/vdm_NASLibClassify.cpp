// Classification of OUTPUT2 result tables: from a table's name and IDENT record (and, for
// some tables, its entries) the result descriptors it holds, its kind code and the outputs
// the scanners turn into names, attributes and locators.
#include <cmath>
#include <cstring>

#include "kit/elements/results/vis_RType.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"

namespace {

// The 8-character name equals the word (blank padded).
constexpr auto Is = vdm_NASLib_NameIs;

template <std::size_t N> bool IsOneOf(const char* name, const char* const (&words)[N])
{
    // True when the name equals any word of the list; the list size comes from the array type.
    for (const char* word : words)
        if (Is(name, word))
            return true;
    return false;
}

bool Begins(const char* name, const char* prefix)
{
    // A prefix test: the name only has to begin with prefix, so any longer name starting with it
    // matches.
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
}


// Shell element types of the element classifier.
bool IsShellType(int type, int variant)
{
    // Decides the table type 5 choice below between the curvature descriptor and the others;
    // variant 7 adds types 227, 228 and 341 to 346.
    switch (type) {
    case 33: case 64: case 70: case 74: case 75: case 82: case 144: case 237:
        return true;
    default:
        return variant == 7 && (type == 227 || type == 228 || (type >= 341 && type <= 346));
    }
}

// Names in kComposite1 turn the first stress descriptor into kind 36, names in kComposite2 into
// kind 37; both give kind code -8.
const char* const kComposite1[] = {"OES1C", "OES2C", "OESCP", "OESCPR", "OESVM1C", "OESVM2C", "OESXRM1C",
                                   "OESXNO1C", "OESNO1C", "OESRMS1C", "RAPCONS", "RAPDATC", "RAPNATC", "RAPEATC"};
const char* const kComposite2[] = {"OSTR1C", "OSTR2C", "OSTR1ELC", "OSTR1THC", "OSTR1PLC", "OSTR1CRC",
                                   "OESTRCP", "OESTRCPR", "OSTRVM1C", "OSTRVM2C", "OSTRMS1C", "OSTNO1C",
                                   "RAQCONS", "RAQDATC", "RAQNATC", "RAQEATC"};
// Names that set the intpoint flag, checked only for variant 7.
const char* const kIntPoint[] = {"OES1G", "OCKGAP1G", "OSTR1G", "OSTR1ING", "OSTR1CRG", "OSTR1ELG", "OSTR1PLG",
                                 "OSTR1THG"};
// Names that set tablelist in ClassifyNode.
const char* const kTableList[] = {"OUGV1PAT", "OQGCF1", "OQGGF1", "OBC1", "OBG1", "OSLIDE1",
                                  "OSLIDEG1", "BOUGV1", "BOUGF1", "BOPHIG", "BOPHIGF", "BOPHIGS"};

// The words every classifier takes first.
void Common(const vdm_NASIdent* ident, vdm_NASClass* cls)
{
    // Zeroing first leaves every field no branch sets at 0, including the descriptor count.
    std::memset(cls, 0, sizeof *cls);
    cls->approach = ident->w[1] / 10;
    cls->tabletype = ident->w[2] % 100;
    // Example: w[2] = 2105 gives table type 5, random digit 1 and sort code 2, so sort class 2;
    // w[1] = 63 gives approach 6.
    cls->sortcode = ident->w[2] / 1000;
    cls->randomdigit = (ident->w[2] / 100) % 10;
    const int s = cls->sortcode;
    cls->sortclass = s == 0 || s == 1 || s == 4 ? 1 : 2;
    // Only sort codes 4 to 6 take word 8 as the random value; ComplexCode may still overwrite it.
    if (s >= 4 && s <= 6)
        cls->random = ident->w[8];
}

int VonMisesVariant(const char* name)
{
    static const char* const one[] = {"OESXRMS1", "OESXRM1C", "OESXNO1", "OESXNO1C"};
    static const char* const two[] = {"OESVM1", "OESVM1C", "OESVM2", "OESVM2C",
                                      "OSTRVM1", "OSTRVM1C", "OSTRVM2", "OSTRVM2C"};
    // 1 for the names in one, 2 for the names in two, 0 otherwise; ClassifyElem keys its use of
    // word 18 on the 1.
    return IsOneOf(name, one) ? 1 : IsOneOf(name, two) ? 2 : 0;
}

} // namespace

void vdm_NASLib_ResultKind(int node, int index, int* rtype, int* ncomp, int* comps)
{
    *rtype = -1;
    *ncomp = 0;
    const int count = node ? vdm_NASNodeResultKindCount : vdm_NASElemResultKindCount;
    // Index 0 and any index at or past the table size are rejected, leaving rtype -1 and no
    // components.
    if (index <= 0 || index >= count)
        return;
    const vdm_NASResultKind& row = node ? vdm_NASNodeResultKinds[index] : vdm_NASElemResultKinds[index];
    vis_RTypeFind(row.type, rtype);
    // Qualifiers end at the first null; names vis_CompFind does not know are dropped, so comps
    // gets at most as many entries as the row has qualifiers.
    for (const char* q : row.quals) {
        if (!q)
            break;
        int c = -1;
        vis_CompFind(q, &c);
        if (c >= 0)
            comps[(*ncomp)++] = c;
    }
}

void vdm_NASLib_Approach(int approach, int row[5])
{
    static const int table[17][5] = {
        {4, 0, 0, 0, 0}, {4, 0, 5, 7, 1}, {4, 2, 4, 5, 2}, {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {7, 0, 2, 4, 6},
        {7, 0, 1, 4, 4}, {4, 0, 0, 0, 3}, {4, 1, 3, 5, 3}, {4, 2, 7, 5, 7}, {7, 0, 3, 4, 1}, {4, 0, 0, 0, 1},
        {7, 0, 1, 4, 4}, {4, 0, 0, 0, 1}, {4, 0, 0, 0, 1}, {7, 0, 1, 4, 8}, {4, 0, 0, 0, 0}};
    // Approaches outside 0 to 16 get a row of zeros.
    for (int i = 0; i < 5; ++i)
        row[i] = approach >= 0 && approach <= 16 ? table[approach][i] : 0;
}

double vdm_NASLib_EigenFrequency(double eigenvalue)
{
    // f = sqrt(|λ|) / 2π with λ's sign kept: λ = 39.478 gives 1.0, λ = -39.478 gives -1.0.
    const double f = std::sqrt(std::fabs(eigenvalue)) / 6.283185307179586;
    return eigenvalue < 0.0 ? -f : f;
}

void vdm_NASLib_ComplexCode(vdm_NASClass* cls, const vdm_NASIdent* ident)
{
    const int s = cls->sortcode;
    int f = ident->w[9];
    // A nonzero random digit with sort code 1, 3, 4 or 6 maps digits 5 to 9 to random 5, 1, 2, 3,
    // 4 and digits 1 to 4 to 0; sort codes 1 and 3 are made complex here, 4 and 6 real.
    if (cls->randomdigit != 0 && (s == 1 || s == 3 || s == 4 || s == 6)) {
        cls->complex = s == 1 || s == 3 ? 1 : 0;
        static const int types[10] = {0, 0, 0, 0, 0, 5, 1, 2, 3, 4};
        cls->random = types[cls->randomdigit];
    }
    // Sort codes 1 and 3 are complex 1 unless word 9 is 3; for sort codes 4 and up word 9 decides
    // (2 gives 1, 3 gives 2, 0 or 1 real), and any other value keeps what was set before.
    if (s == 0 || s == 2) {
        cls->complex = 0;
    } else if (s == 1 || s == 3) {
        cls->complex = f == 3 ? 2 : 1;
    } else if (f == 2) {
        cls->complex = 1;
    } else if (f == 3) {
        cls->complex = 2;
    } else if (f == 0 || f == 1) {
        cls->complex = 0;
    }
}

void vdm_NASLib_ClassifyElem(vdm_NASLib* lib, const char* name, const vdm_NASIdent* ident, int family,
                             vdm_NASClass* cls)
{
    Common(ident, cls);
    cls->vonmises = VonMisesVariant(name);
    const int variant = lib->variant;
    const bool shell = IsShellType(ident->w[3], variant);
    int kept18 = 0;
    // In variant 7 word 18 goes to kept18 for von Mises variant 1 names, else to straintype;
    // kept18 later selects descriptor 64.
    if (variant == 7) {
        if (cls->vonmises == 1)
            kept18 = ident->w[18];
        else
            cls->straintype = ident->w[18];
        // The 1e-4 margin keeps a version stored as a float just under 2019.2 from failing the
        // test.
        if (lib->version >= 2019.2f - 1e-4f)
            cls->measure = ident->w[24];
        cls->intpoint = IsOneOf(name, kIntPoint) ? 1 : 0;
    }
    // Only the low five bits of word 11 are used; RSOEN1 always gets 15, so bits 1 and 2 are set.
    const int bits = (Is(name, "RSOEN1") ? 15 : ident->w[11]) & 0x1F;
    cls->thermal = ident->w[23];
    // Family 2 tables can be marked thermal by name: HOEF1 always, also noting it in the scan
    // state, and OEF1 or OEF1X when word 23 is 0 in a heat model.
    if (family == 2) {
        if (Is(name, "HOEF1")) {
            cls->thermal = 1;
            if (lib->scan)
                lib->scan->hoef1seen = 1;
        } else if ((Is(name, "OEF1") || Is(name, "OEF1X")) && cls->thermal == 0 && vdm_NASLib_HeatModel(lib)) {
            cls->thermal = 1;
        }
    }
    // The energy variant: word 11 for producer 7 energies, word 4 elsewhere.
    const int v = variant == 7 ? (family == 3 ? ident->w[11] : 0) : ident->w[4];
    // Run before the descriptors so cls->complex is known to the table type 18 branch.
    vdm_NASLib_ComplexCode(cls, ident);

    const int tt = cls->tabletype;
    // Name checks come first, so these tables get their descriptors whatever their table type; the
    // thermal and table-type branches only see the rest.
    if (Is(name, "OERPEL1")) {
        vdm_NASLib_AddDesc(cls, 55, 1, 1), vdm_NASLib_AddDesc(cls, 56, 2, 1);
        cls->kindcode = -36;
    } else if (Is(name, "OERRES") || Is(name, "OERREP") || Is(name, "OERRSS") || Is(name, "OERRSP")) {
        cls->errmax = ident->w[12];
        if (ident->w[11] == 0)
            vdm_NASLib_AddDesc(cls, 57, 1, 1), vdm_NASLib_AddDesc(cls, 11, 2, 1);
        else
            vdm_NASLib_AddDesc(cls, 58, 1, 1), vdm_NASLib_AddDesc(cls, 59, 2, 1);
        cls->kindcode = -37;
    } else if (Is(name, "OESNLXR") || Is(name, "OESNLXD") || Is(name, "OESNL1X")) {
        cls->kindcode = -28;
    } else if (Is(name, "LCROES1") || Is(name, "RMSOES1") || Is(name, "PKOES1") || Is(name, "LCROEN1") ||
               Is(name, "RMSOEN1") || Is(name, "PKOEN1")) {
        const int w20 = ident->w[20];
        // Bits 8 to 13 of word 20 add the six-value descriptor (kind 1 for the stress names, kind
        // 5 at word 10 for the others); bit 14 adds kind 2 at word 4.
        if (w20 & (0x3F << 8)) {
            if (Is(name, "LCROES1") || Is(name, "RMSOES1") || Is(name, "PKOES1"))
                vdm_NASLib_AddDesc(cls, 1, 1, 6);
            else
                vdm_NASLib_AddDesc(cls, 5, 10, 6);
        }
        if (w20 & (1 << 14))
            vdm_NASLib_AddDesc(cls, 2, 4, 1);
        cls->kindcode = -3;
    } else if (Is(name, "RMSOESS") || Is(name, "LCROESS") || Is(name, "PKOESS")) {
        vdm_NASLib_AddDesc(cls, 1, 1, 1);
        cls->kindcode = -25;
    } else if (Is(name, "RMSOESN") || Is(name, "LCROESN")) {
        vdm_NASLib_AddDesc(cls, 5, 1, 1);
        cls->kindcode = -25;
    } else if (Is(name, "RMSOES1C") || Is(name, "LCROES1C") || Is(name, "PKOES1C")) {
        vdm_NASLib_AddDesc(cls, 36, 1, 1);
        cls->kindcode = -39;
    } else if (Is(name, "RMSOEN1C") || Is(name, "LCROEN1C")) {
        vdm_NASLib_AddDesc(cls, 37, 1, 1);
        cls->kindcode = -39;
    } else if (Is(name, "RMSOEFS") || Is(name, "LCROEFS") || Is(name, "PKOEFS")) {
        vdm_NASLib_AddDesc(cls, 8, 1, 1);
        cls->kindcode = -26;
    } else if (Is(name, "RMSOEGFS") || Is(name, "LCROEGFS") || Is(name, "PKOEGFS")) {
        vdm_NASLib_AddDesc(cls, 10, 1, 1);
        cls->kindcode = -27;
    } else if (Is(name, "ELRSCALV")) {
        vdm_NASLib_AddDesc(cls, 45, 1, 1);
        cls->kindcode = -29;
    } else if (cls->thermal == 1 || cls->thermal > 3) {
        if (tt == 4) {
            vdm_NASLib_AddDesc(cls, 28, 1, 3), vdm_NASLib_AddDesc(cls, 29, 4, 3);
            cls->kindcode = -6;
        }
    } else if (tt == 4) {
        vdm_NASLib_AddDesc(cls, 8, 1, 8);
        cls->kindcode = -4;
    } else if (tt == 5) {
        // Bit 1 clear gives kind 1; bit 1 with bit 2, or a non-shell type, gives kind 5 at word
        // 10; a shell with bit 1 alone gets kind 9 and curvature. Example: RSOEN1's 15 gives kind
        // 5.
        if (!(bits & 0x2)) {
            vdm_NASLib_AddDesc(cls, 1, 1, 6);
        } else if ((bits & 0x4) || !shell) {
            vdm_NASLib_AddDesc(cls, 5, 10, 6);
        } else {
            vdm_NASLib_AddDesc(cls, 9, 1, 8);
            cls->curvature = 1;
        }
        cls->kindcode = -3;
        // Composite names replace the first descriptor's kind and start while keeping its value
        // count.
        if (IsOneOf(name, kComposite1)) {
            cls->desc[0].kind = 36, cls->desc[0].start = 1;
            cls->kindcode = -8;
        } else if (IsOneOf(name, kComposite2)) {
            cls->desc[0].kind = 37, cls->desc[0].start = 1;
            cls->kindcode = -8;
        }
        // An extra one-value descriptor at word 11 for the von Mises names; a nonzero kept18 also
        // selects 64.
        int x = 0;
        if (Is(name, "OESVM1") || Is(name, "OESVM2"))
            x = 2;
        else if (Is(name, "OESVM1C") || Is(name, "OESVM2C") || kept18 != 0)
            x = 64;
        else if (Is(name, "OSTRVM1") || Is(name, "OSTRVM2"))
            x = 63;
        else if (Is(name, "OSTRVM1C") || Is(name, "OSTRVM2C"))
            x = 65;
        if (x)
            vdm_NASLib_AddDesc(cls, x, 11, 1);
    } else if (tt == 18) {
        // Variant 6 with word 4 zero gets a single descriptor.
        if (variant == 6 && ident->w[4] == 0) {
            vdm_NASLib_AddDesc(cls, 87, 1, 1);
        } else {
            int g = 0;
            // In variant 7 from version 6 on, complex tables with a nonzero energy variant shift
            // the last two starts: v = 4 by 3 (starts 1, 5, 6), any other value by 1 (1, 3, 4).
            if (variant == 7 && lib->version >= 6.0f && cls->complex != 0 && v != 0)
                g = v == 4 ? 3 : 1;
            vdm_NASLib_AddDesc(cls, 11, 1, 1), vdm_NASLib_AddDesc(cls, 12, 2 + g, 1), vdm_NASLib_AddDesc(cls, 13, 3 + g, 1);
        }
        cls->kindcode = -2;
    } else if (tt == 25 || (tt == 89 && variant == 7)) {
        if (tt == 25 && Is(name, "OEFIIS")) {
            vdm_NASLib_AddDesc(cls, 54, 5, 1);
            cls->kindcode = -32;
        } else if (tt == 25 && Is(name, "OEFIIP")) {
            vdm_NASLib_AddDesc(cls, 53, 5, 6);
            cls->kindcode = -32;
        } else if (Is(name, "OESRIS")) {
            vdm_NASLib_AddDesc(cls, 52, 5, 1);
            cls->kindcode = -32;
        } else if (Is(name, "OESRIP")) {
            vdm_NASLib_AddDesc(cls, 51, 5, 6);
            cls->kindcode = -32;
        } else if (Is(name, "OESRT")) {
            vdm_NASLib_AddDesc(cls, 14, 4, 1), vdm_NASLib_AddDesc(cls, 15, 6, 1);
            cls->kindcode = -19;
        } else if (tt == 25) {
            vdm_NASLib_AddDesc(cls, 16, 4, 1), vdm_NASLib_AddDesc(cls, 17, 6, 1);
            cls->kindcode = -19;
        }
    } else if (tt == 36) {
        vdm_NASLib_AddDesc(cls, 18, 1, 1), vdm_NASLib_AddDesc(cls, 19, 2, 1), vdm_NASLib_AddDesc(cls, 20, 3, 1);
        cls->kindcode = -2;
    } else if (tt == 60) {
        vdm_NASLib_AddDesc(cls, 21, 1, 1);
        cls->kindcode = -22;
    } else if (tt == 61) {
        for (int k = 0; k < 5; ++k)
            vdm_NASLib_AddDesc(cls, 22 + k, 1 + k, 1);
        cls->kindcode = -23;
    } else if (tt == 65) {
        vdm_NASLib_AddDesc(cls, 27, 1, 1);
        cls->kindcode = -20;
    } else if (tt == 66) {
        vdm_NASLib_AddDesc(cls, 10, 1, 6);
        cls->kindcode = -21;
    } else if (tt == 81 && variant == 7) {
        vdm_NASLib_AddDesc(cls, 78, 1, 1);
        cls->kindcode = -50;
    } else if (tt == 85) {
        vdm_NASLib_AddDesc(cls, 73, 1, 6);
        cls->kindcode = -46;
    } else if (tt == 88) {
        vdm_NASLib_AddDesc(cls, 84, 1, 1);
        cls->kindcode = -46;
    }
}

void vdm_NASLib_ClassifyNode(vdm_NASLib* lib, const char* name, const vdm_NASIdent* ident, vdm_NASClass* cls)
{
    Common(ident, cls);
    const int variant = lib->variant;
    // deform is read only in variant 7, so other variants never take the deformation kinds below.
    if (variant == 7)
        cls->deform = ident->w[3];
    const int constraint = ident->w[11];
    // soundmark is kept only for table type 1; fluidmark only for variant 7 at version 12 or
    // later, with the same float margin as above.
    cls->soundmark = cls->tabletype == 1 ? ident->w[13] : 0;
    cls->fluidmark = variant == 7 && lib->version >= 12.0f - 1e-4f ? ident->w[14] : 0;
    cls->thermal = ident->w[23];
    // Word 23 first, then the heat model, then the fixed names TOUGV1 (thermal) and OUPV1 (not
    // thermal), which win.
    if (cls->thermal == 0 && vdm_NASLib_HeatModel(lib))
        cls->thermal = 1;
    if (Is(name, "TOUGV1"))
        cls->thermal = 1;
    if (Is(name, "OUPV1"))
        cls->thermal = 0;
    cls->tablelist = IsOneOf(name, kTableList) ? 1 : 0;
    // Sort codes up to 3 drop any random value before ComplexCode, which can set it again from the
    // random digit.
    if (cls->sortcode <= 3)
        cls->random = 0;
    vdm_NASLib_ComplexCode(cls, ident);

    // The default kind code unless a branch sets another; a kind still 0 at the end adds no
    // descriptor.
    cls->kindcode = -42;
    int kind = 0, values = 6;
    const int tt = cls->tabletype;
    if (cls->thermal == 1 || cls->thermal > 3) {
        values = 1;
        // Thermal nodes hold one value each; example: table type 3 gives kind 14, an unlisted type
        // no descriptor.
        kind = tt == 1 ? 12 : tt == 2 ? 13 : tt == 3 ? 14 : tt == 10 ? 18 : tt == 11 ? 19 : 0;
    } else {
        // These names keep the kind chosen by table type but with one value and kind code -24.
        if (Is(name, "RMSOUGS") || Is(name, "LCROUGS") || Is(name, "PKOUGS")) {
            values = 1;
            cls->kindcode = -24;
        }
        const bool seven = variant == 7;
        switch (tt) {
        case 1:
        case 7:
            // Checked in order: deformation, then the names, then the fluid mark; anything left
            // gets kind 1.
            if (cls->deform != 0)
                kind = 15;
            else if (Is(name, "OUGOPDS"))
                kind = 27;
            else if (Is(name, "OGPKE1"))
                kind = 40;
            else if (Is(name, "OUG1F") && cls->soundmark == 2) {
                cls->kindcode = -65;
                for (int k = 0; k < 4; ++k)
                    vdm_NASLib_AddDesc(cls, 41 + k, 1 + k, 1);
                return;
            } else if (Is(name, "OUG1F") || cls->fluidmark == 1) {
                kind = 29, values = 1;
            } else {
                kind = 1;
            }
            break;
        case 2:
            kind = 2;
            break;
        case 3:
            // Word 11 picks the kind: 0 gives 3, 1 gives 4, 2 gives 35, anything else none.
            kind = constraint == 0 ? 3 : constraint == 1 ? 4 : constraint == 2 ? 35 : 0;
            break;
        case 5:
            // Any name starting with OFCON3D returns with four descriptors; other table type 5
            // names get none.
            if (Begins(name, "OFCON3D")) {
                cls->kindcode = -30;
                vdm_NASLib_AddDesc(cls, 8, 7, 3), vdm_NASLib_AddDesc(cls, 23, 4, 1), vdm_NASLib_AddDesc(cls, 24, 10, 3), vdm_NASLib_AddDesc(cls, 25, 13, 3);
                return;
            }
            break;
        case 10:
        case 11:
            // A random table takes kind 5 or 6 before the deformation and fluid checks are made.
            if (cls->random != 0)
                kind = tt == 10 ? 5 : 6;
            else if (cls->deform != 0)
                kind = tt == 10 ? 16 : 17;
            else if (cls->fluidmark == 1)
                kind = tt == 10 ? 33 : 34, values = 1;
            else
                kind = tt == 10 ? 5 : 6;
            break;
        case 39:
            kind = 4;
            break;
        case 53:
        case 54:
            // Several table types are known only to variant 7; other variants fall through with
            // kind 0 and no descriptor.
            if (seven) {
                cls->kindcode = -59;
                vdm_NASLib_AddDesc(cls, tt == 53 ? 38 : 39, 1, 3);
                return;
            }
            break;
        case 62:
        case 66:
            if (seven) {
                cls->kindcode = -14;
                vdm_NASLib_AddDesc(cls, tt == 62 ? 7 : 20, 1, 1), vdm_NASLib_AddDesc(cls, tt == 62 ? 8 : 21, 2, 3);
                return;
            }
            break;
        case 63:
            if (seven)
                kind = 9;
            break;
        case 64:
        case 65:
            if (seven) {
                cls->kindcode = -14;
                vdm_NASLib_AddDesc(cls, tt == 64 ? 10 : 11, 1, 1);
                return;
            }
            break;
        case 67:
            if (seven)
                kind = 22;
            break;
        case 71:
        case 72:
            if (seven) {
                cls->kindcode = tt == 71 ? -33 : -34;
                vdm_NASLib_AddDesc(cls, tt == 71 ? 26 : 28, 1, 1);
                return;
            }
            break;
        case 74:
            if (seven) {
                cls->kindcode = -14;
                // Word 13 chooses between the two pairs of three-value descriptors.
                if (ident->w[13] == 0)
                    vdm_NASLib_AddDesc(cls, 31, 1, 3), vdm_NASLib_AddDesc(cls, 32, 4, 3);
                else
                    vdm_NASLib_AddDesc(cls, 36, 1, 3), vdm_NASLib_AddDesc(cls, 37, 4, 3);
                return;
            }
            break;
        case 75:
            if (seven) {
                cls->kindcode = -40;
                vdm_NASLib_AddDesc(cls, 30, 1, 1);
                return;
            }
            break;
        default:
            break;
        }
    }
    // RALDATC always gets kind 2, overriding the table type, with the value count left as set.
    if (Is(name, "RALDATC"))
        kind = 2;
    if (kind != 0)
        vdm_NASLib_AddDesc(cls, kind, 1, values);
}
