#pragma once
// What the definers of the curve, case and contact-pair datasets (vdm_LibraryDef.h), the server
// that writes their values (kit/manager/vdm_DatasetReadModel.h) and the library manager's
// loaders must agree on: the load kinds with their names, descriptions and identifiers,
// the walks over the constrained nodes of a restraint case and the constraints of a
// multipoint-constraint case, and the dataset names of a numbered case ("%s:%-d").
//
// Load datasets of case c, by load class (1 node, 4 element, 2 edge and 3 face
// distributed):
//   node kinds       values "LOAD.<name>.N:c", indices "LOAD.<name>.INDX.T:c", table
//                    ids "LOAD.<name>.TID.T:c"
//   element kinds    "LOAD.<name>.ELEM.EL:c", "LOAD.<name>.ELEM.INDX.T:c",
//                    "LOAD.<name>.ELEM.TID.T:c" (apart from the node kinds' table ids:
//                    node heat flux and element heat generation share the name "HEAT")
//   distributed      "LOAD.<name>.EDGE.EEN:c" or "LOAD.<name>.FACE.EFN:c",
//                    "LOAD.<name>.EDGE.INDX.T:c", "LOAD.<name>.EDGE.TID.T:c" (FACE alike)
// Values are doubles, or complex pairs (data type 7) for a complex case.
#include <cstdint>

#include "kit/model/objects/vis_MCase.h"
#include "kit/model/objects/vis_RCase.h"

struct vis_TCurve;

struct vdm_LoadKind
{
    int loadclass;           // 1 node, 2 edge, 3 face, 4 element
    int kind;                // the case's load type of the class
    const char* name;        // "CONC", "PRES", ...
    const char* description; // "Load Case Node Force and Moment", ...
    int values;              // per node (node loads) or per element, face or edge node
    int datatype;            // result data type of the values ("DataType")
    int ids[3];              // identifiers of the values, the indices and the table ids
};

enum { VDM_LOADKIND_VALUES = 0, VDM_LOADKIND_INDICES = 1, VDM_LOADKIND_TIDS = 2 };

// Every load kind that has datasets: node kinds 3 .. 7, element kinds 1 and 2, the
// distributed kinds 2, 5, 6, 7, 1, 8, 9, 10 on edges, then on faces. Distributed kinds 3
// and 4 (tangent force and moment) have none.
const vdm_LoadKind* vdm_LoadKinds(int* count);
// The kind of a class and kind, null when it has no datasets.
const vdm_LoadKind* vdm_LoadKindOf(int loadclass, int kind);
// The kind one of whose datasets has the identifier, and which one (VDM_LOADKIND_);
// null when none.
const vdm_LoadKind* vdm_LoadKindById(int id, int* part);
// The name of a dataset (VDM_LOADKIND_ part) of the kind for case c (256 bytes).
void vdm_LoadKindName(const vdm_LoadKind* kind, int part, int c, char* name);

// The values of a curve in "FUNC.T": its four factors, and for a piecewise-linear curve of
// p points and m values per point its p abscissae and p m values, (m + 1) p + 4.
std::int64_t vdm_TCurveRow(vis_TCurve* curve);

// "<base>:c" (256 bytes).
void vdm_CaseName(const char* base, int c, char* name);

// The nodes (elements with `elements`) of a restraint case that hold a constraint of a
// nonzero type, ascending: visit(index) for each; gives their number.
template <typename Visit>
int vdm_RCaseWalk(vis_RCase* rcase, bool elements, Visit visit)
{
    int max = 0, count = 0;
    if (elements)
        vis_RCaseElemCMax(rcase, &max);
    else
        vis_RCaseSPCMax(rcase, &max);
    int tags[VIS_RCASE_MAXTAG];
    for (int i = 1; i <= max; ++i) {
        int n = 0;
        if (elements)
            vis_RCaseElemCTag(rcase, i, &n, tags);
        else
            vis_RCaseSPCTag(rcase, i, &n, tags);
        if (n > 0) {
            ++count;
            visit(i);
        }
    }
    return count;
}

// The constraints of a multipoint-constraint case that have terms, by ascending index:
// visit(index, terms) for each; gives their number.
template <typename Visit>
int vdm_MCaseWalk(vis_MCase* mcase, Visit visit)
{
    int max = 0, maxterms = 0, nrhs = 0, count = 0;
    vis_MCaseMax(mcase, &max, &maxterms, &nrhs);
    for (int i = 1; i <= max; ++i) {
        int n = 0;
        vis_MCaseNum(mcase, i, &n);
        if (n > 0) {
            ++count;
            visit(i, n);
        }
    }
    return count;
}
