/*
 * Creates datasets for results and fills in their names, sizes, value types and result attributes.
 * Node, element, element-point and general results share one path: a public function builds a
 * Definition through Common, adjusts its site, entity type, subtype, section and length, and hands
 * it to Define, which composes the name, defines the dataset and attaches the result description.
 * The variants without Sec in their names forward to the Sec ones with hist, complex and section
 * set to 0. Global, matrix and matrix-row datasets take a shorter path through Bare and Described.
 * Each public function stores its dataset, or null on failure, through its last argument.
 */
#include "kit/datasets/vdm_ResultDef.h"

#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"

namespace {

// Where a result lies: NODE and ELEM choose the result call and point argument in Define, and only
// OTHER also records the structure text.
enum Site { NODE, ELEM, OTHER };

// Everything Define needs for one dataset. The defaults describe a nodal result (entity type 1,
// site NODE) with no section and no subtype.
struct Definition
{
    int hist = 0;
    int rtype = 0;
    int ncomp = 0;
    const int* comps = nullptr;
    const char* qualifier = nullptr;
    int complex = 0;
    int kind = 0;
    int system = 0; // syslink of nodes, syskind of elements
    int section = 0;
    int enttype = 1;
    int subtype = 0;
    Site site = NODE;
    const char* structure = nullptr; // other locations
    // Total number of values. Common derives it, and the point and general paths replace it with
    // the caller's length.
    std::int64_t length = 0;
    int rows = 0;
    int entities = 0;
    int datatype = 0;
    int i = 0, j = 0, k = 0;
};

// Picks the stored value type from the precision flag and the complex form, where forms 5 and 6
// count as pairs. For example, dbl 1 with complex 5 gives 7, and dbl 0 with complex 0 gives 2.
int DataType(int dbl, int complex)
{
    bool pairs = complex == 5 || complex == 6;
    return dbl ? (pairs ? 7 : 4) : (pairs ? 6 : 2);
}

// The qualifier, with the section qualifier behind it when there is a single section.
void Qualifier(const Definition& d, char* text)
{
    const char* q = d.qualifier ? d.qualifier : "";
    // Sections 0 and -4 add no section qualifier, so the plain qualifier is used, or an empty text
    // when it is null.
    if (d.section == 0 || d.section == -4) {
        vsy_StringFormat(text, VDM_ATTRIBUTE_NAME, "%s", q);
        return;
    }
    char section[VDM_ATTRIBUTE_NAME];
    vdm_DatasetQualifier(7, d.section, 0.0, section);
    // The comma is written only when the qualifier is non-empty. Qualifier "A" with section 3
    // gives "A," followed by the section text, and an empty qualifier gives the section text
    // alone.
    vsy_StringFormat(text, VDM_ATTRIBUTE_NAME, "%s%s%s", q, q[0] ? "," : "", section);
}

// Composes the name, then defines the dataset and attaches its identifier, its result description
// and its complex form. Returns null when the dataset cannot be begun or defined.
vdm_Dataset* Define(const Definition& d)
{
    char qualifier[VDM_ATTRIBUTE_NAME];
    Qualifier(d, qualifier);
    char name[VDM_DATASETNAME_MAX];
    // Only complex forms 3 and 4 are passed to the name composer as the imaginary argument; every
    // other form composes the name with 0.
    int imaginary = d.complex == 3 || d.complex == 4 ? d.complex : 0;
    vdm_DatasetNameCompose(d.hist != 0, d.rtype, d.ncomp, d.comps, qualifier, imaginary, d.enttype, d.subtype, d.i,
                           d.j, d.k, name);
    vdm_Dataset* dataset = vdm_DatasetBegin();
    if (!dataset)
        return nullptr;
    vdm_DatasetDef(dataset, name, d.length, d.rows, d.entities, d.datatype);
    // A dataset that rejects its definition is ended here, so the caller gets null rather than a
    // partly made dataset.
    if (vsy_ObjectError(dataset)) {
        vdm_DatasetEnd(dataset);
        return nullptr;
    }
    vdm_DatasetSetId(dataset, d.rtype);
    // Every non-node site, OTHER included, goes through the element result call. Its point
    // argument is 2 for element-node values (subtype 1), 3 for integration-point values (subtype
    // 12) and 0 otherwise.
    if (d.site == NODE)
        vdm_DatasetSetResultNode(dataset, d.rtype, d.ncomp, d.comps, qualifier, d.kind, d.system, d.rows);
    else
        vdm_DatasetSetResultElem(dataset, d.rtype, d.ncomp, d.comps, qualifier, d.kind,
                                 d.site == ELEM && d.subtype == 1 ? 2 : d.site == ELEM && d.subtype == 12 ? 3 : 0,
                                 d.system, d.rows);
    // Only the OTHER site records its structure text, and a null or empty text is skipped.
    if (d.site == OTHER && d.structure && d.structure[0])
        vdm_DatasetAddAttValc(dataset, "Structure", d.structure);
    vdm_DatasetSetComplex(dataset, d.complex, 1);
    return dataset;
}

// Fills the fields that the node, element, point and general paths share. The caller then adjusts
// site, entity type, subtype, section and length.
Definition Common(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int complex,
                  int kind, int system, int rows, int entities, int i, int j, int k)
{
    Definition d;
    d.hist = hist;
    d.rtype = rtype;
    d.ncomp = ncomp;
    d.comps = comps;
    d.qualifier = qualifier;
    d.complex = complex;
    d.kind = kind;
    d.system = system;
    d.rows = rows;
    d.entities = entities;
    d.datatype = DataType(dbl, complex);
    d.i = i;
    d.j = j;
    d.k = k;
    // History steps multiply the length, with hist 0 or 1 counting as one step: rows 6, entities
    // 1000 and hist 3 give 18000. The cast comes first so the product is taken in 64 bits.
    d.length = static_cast<std::int64_t>(rows) * entities * (hist > 1 ? hist : 1);
    return d;
}

vdm_Dataset* Described(vdm_Dataset* dataset, int rtype, int ncomp, const int* comps, const char* qualifier,
                       const char* dataType)
{
    // A null dataset from an earlier failed step passes straight through, so callers need no check
    // of their own.
    if (!dataset)
        return nullptr;
    vdm_DatasetSetContents(dataset, rtype, ncomp, comps, qualifier, 0);
    vdm_DatasetAddAttValc(dataset, "DataType", dataType);
    return dataset;
}

// A dataset with only its name, sizes, type and identifier.
vdm_Dataset* Bare(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int enttype,
                  std::int64_t length, int rows, int entities, int datatype, int i, int j, int k)
{
    char name[VDM_DATASETNAME_MAX];
    // Unlike Define, the name is composed with imaginary 0 and subtype 0, and no section text is
    // added to the qualifier.
    vdm_DatasetNameCompose(hist != 0, rtype, ncomp, comps, qualifier, 0, enttype, 0, i, j, k, name);
    vdm_Dataset* dataset = vdm_DatasetBegin();
    if (!dataset)
        return nullptr;
    vdm_DatasetDef(dataset, name, length, rows, entities, datatype);
    if (vsy_ObjectError(dataset)) {
        vdm_DatasetEnd(dataset);
        return nullptr;
    }
    vdm_DatasetSetId(dataset, rtype);
    return dataset;
}

} // namespace

void vdm_ResultDefNodeSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                          int complex, int kind, int syslink, int rows, int entities, int i, int j, int k,
                          vdm_Dataset** dataset)
{
    Definition d = Common(hist, rtype, ncomp, comps, qualifier, dbl, complex, kind, syslink, rows, entities, i, j, k);
    *dataset = Define(d);
}

void vdm_ResultDefElemSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                          int complex, int kind, int syskind, int section, int rows, int entities, int i, int j,
                          int k, vdm_Dataset** dataset)
{
    Definition d = Common(hist, rtype, ncomp, comps, qualifier, dbl, complex, kind, syskind, rows, entities, i, j, k);
    // Element results use entity type 4. The section affects only the qualifier that Qualifier
    // builds.
    d.site = ELEM;
    d.enttype = 4;
    d.section = section;
    *dataset = Define(d);
}

// Values per element point: element nodes (child type 1) or integration points (12).
static vdm_Dataset* DefinePoints(int subtype, int hist, int rtype, int ncomp, const int* comps, const char* qualifier,
                          int dbl, int complex, int kind, int syskind, int section, std::int64_t length, int rows,
                          int entities, int i, int j, int k)
{
    Definition d = Common(hist, rtype, ncomp, comps, qualifier, dbl, complex, kind, syskind, rows, entities, i, j, k);
    d.site = ELEM;
    d.enttype = 4;
    d.subtype = subtype;
    d.section = section;
    // The caller's length replaces the rows × entities × history product from Common.
    d.length = length;
    return Define(d);
}

void vdm_ResultDefElemNodeSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                              int complex, int kind, int syskind, int section, std::int64_t length, int rows,
                              int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    *dataset = DefinePoints(1, hist, rtype, ncomp, comps, qualifier, dbl, complex, kind, syskind, section, length, rows,
                            entities, i, j, k);
}

void vdm_ResultDefElemIPSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                            int complex, int kind, int syskind, int section, std::int64_t length, int rows,
                            int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    *dataset = DefinePoints(12, hist, rtype, ncomp, comps, qualifier, dbl, complex, kind, syskind, section, length,
                            rows, entities, i, j, k);
}

void vdm_ResultDefGeneralSec(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int dbl,
                             int complex, int kind, int syskind, int section, int enttype, int subtype,
                             const char* structure, std::int64_t length, int rows, int entities, int i, int j,
                             int k, vdm_Dataset** dataset)
{
    Definition d = Common(hist, rtype, ncomp, comps, qualifier, dbl, complex, kind, syskind, rows, entities, i, j, k);
    // Entity type 1 is treated as a node result. Any other type takes the OTHER path, where the
    // structure text is recorded.
    d.site = enttype == 1 ? NODE : OTHER;
    d.enttype = enttype;
    d.subtype = subtype;
    d.section = section;
    d.structure = structure;
    d.length = length;
    *dataset = Define(d);
}

void vdm_ResultDefNode(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                       int syslink, int rows, int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    vdm_ResultDefNodeSec(0, rtype, ncomp, comps, qualifier, dbl, 0, kind, syslink, rows, entities, i, j, k, dataset);
}

void vdm_ResultDefElem(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                       int syskind, int rows, int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    vdm_ResultDefElemSec(0, rtype, ncomp, comps, qualifier, dbl, 0, kind, syskind, 0, rows, entities, i, j, k,
                         dataset);
}

void vdm_ResultDefElemNode(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                           int syskind, std::int64_t length, int rows, int entities, int i, int j, int k,
                           vdm_Dataset** dataset)
{
    vdm_ResultDefElemNodeSec(0, rtype, ncomp, comps, qualifier, dbl, 0, kind, syskind, 0, length, rows, entities, i,
                             j, k, dataset);
}

void vdm_ResultDefGeneral(int rtype, int ncomp, const int* comps, const char* qualifier, int dbl, int kind,
                          int enttype, int subtype, const char* structure, std::int64_t length, int rows,
                          int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    // Syskind and section are both 0 here, so general results carry no system kind and no section
    // qualifier.
    vdm_ResultDefGeneralSec(0, rtype, ncomp, comps, qualifier, dbl, 0, kind, 0, 0, enttype, subtype, structure,
                            length, rows, entities, i, j, k, dataset);
}

void vdm_ResultDefGlobal(int hist, int rtype, int ncomp, const int* comps, const char* qualifier, int valuekind,
                         int rows, int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    // The sign of valuekind picks the stored type: 0 gives SYS_FLOAT, a negative value SYS_INTEGER
    // and a positive value SYS_DOUBLE.
    int datatype = valuekind == 0 ? SYS_FLOAT : valuekind < 0 ? SYS_INTEGER : SYS_DOUBLE;
    // Unlike Common, this length ignores hist: rows 3 and entities 2 give 6 whatever the history
    // count.
    std::int64_t length = static_cast<std::int64_t>(rows) * entities;
    vdm_Dataset* d = Bare(hist, rtype, ncomp, comps, qualifier, 13, length, rows, entities, datatype, i, j, k);
    int dataType = VIS_SCALAR;
    // The data type is derived from the result type and row count only for a dataset that was
    // made. Otherwise the scalar name is still composed, and Described returns null.
    if (d) {
        vdm_DataTypeComponents(rtype, rows, &dataType);
    }
    char text[VDM_ATTRIBUTE_NAME];
    vis_DataTypeName(dataType, text);
    *dataset = Described(d, rtype, ncomp, comps, qualifier, text);
}

void vdm_ResultDefMatrix(int rtype, int ncomp, const int* comps, const char* qualifier, int size, int datatype,
                         int sparse, std::int64_t terms, int triangle, int i, int j, int k, vdm_Dataset** dataset)
{
    std::int64_t n = size;
    // Sparse storage holds the given term count. Otherwise, for size 4, a lower triangle holds
    // 4*5/2 = 10 terms and a full matrix holds 16.
    std::int64_t length = sparse ? terms : triangle ? n * (n + 1) / 2 : n * n;
    // The column count is an int, so lengths beyond 0x7fffffff are clamped while the 64-bit length
    // stays exact.
    int columns = length > 0x7fffffff ? 0x7fffffff : static_cast<int>(length);
    vdm_Dataset* d = Bare(0, rtype, ncomp, comps, qualifier, 10, length, 1, columns, datatype, i, j, k);
    int dataType = VIS_SCALAR;
    vis_RTypeDataType(rtype, &dataType);
    char text[VDM_ATTRIBUTE_NAME];
    vis_DataTypeName(dataType, text);
    d = Described(d, rtype, ncomp, comps, qualifier, text);
    // A full matrix gets no Structure attribute. Sparse alone gives "Sparse", triangle alone
    // "LowerTriangle" and both "SparseLowerTriangle".
    if (d && (sparse || triangle))
        vdm_DatasetAddAttValc(d, "Structure",
                              !triangle ? "Sparse" : sparse ? "SparseLowerTriangle" : "LowerTriangle");
    *dataset = d;
}

void vdm_ResultDefMatrixRow(int rtype, int ncomp, const int* comps, const char* qualifier, int datatype, int rows,
                            int entities, int i, int j, int k, vdm_Dataset** dataset)
{
    std::int64_t length = static_cast<std::int64_t>(rows) * entities;
    // Matrix rows use entity type 14 and take their data type from the result type and row count,
    // as global results do, but without the null check.
    vdm_Dataset* d = Bare(0, rtype, ncomp, comps, qualifier, 14, length, rows, entities, datatype, i, j, k);
    int dataType = VIS_SCALAR;
    vdm_DataTypeComponents(rtype, rows, &dataType);
    char text[VDM_ATTRIBUTE_NAME];
    vis_DataTypeName(dataType, text);
    *dataset = Described(d, rtype, ncomp, comps, qualifier, text);
}

// Appends to row `row` of `rows` one packed value for each code that kind expands to, each packed
// with number. Kind 3, for instance, appends the packs of 7, 1 and 8 in that order.
void vdm_ResultDefComponents(vsy_CVect* rows, int row, int kind, int number)
{
    static const int two[] = {7, 8}, three[] = {7, 1, 8}, five[] = {7, 1}, six[] = {1, 8}, eleven[] = {7, 9, 1, 10, 8};
    // A kind with no list of its own, such as 1 or 4, stands for itself, so a single pack of the
    // kind with number is appended.
    const int* codes = &kind;
    int n = 1;
    switch (kind) {
    case 2: codes = two; n = 2; break;
    case 3: codes = three; n = 3; break;
    case 5: codes = five; n = 2; break;
    case 6: codes = six; n = 2; break;
    case 11: codes = eleven; n = 5; break;
    default: break;
    }
    for (int c = 0; c < n; ++c) {
        int packed = 0;
        vis_LayPosPack(codes[c], number, &packed);
        vsy_CVectAppend(rows, row, packed);
    }
}
