#pragma once
// An initial-condition case: per node, initial values (kind 1) and initial rates (kind 2,
// first time derivatives) of degrees of freedom named by tags 1..31 (the case gives tags no
// meaning). The two kinds of a node are independent; setting a tag again replaces its
// value, and a node's tags always read back ascending.
//
// Failures (stored in the error code and reported under the operation's name; a failed
// validation changes nothing): SetSPVdv: SYS_ERROR_ENUM "type= %d" for a kind other than
// 1 or 2, SYS_ERROR_VALUE "ntags= %d" for a count below 1, SYS_ERROR_ENUM "tag= %d";
// SPVdv, SPVMax, SPVNum, SPVUseTag: SYS_ERROR_ENUM "Invalid type= %d"; memory:
// SYS_ERROR_MEMORY "".
// Errors, allocation and object conventions: kit/model/objects/vis_Object.h.
#include "kit/containers/vsy_IntHash.h"
#include "kit/model/objects/vis_Object.h"

// Kinds.
enum { VIS_ICASE_VALUE = 1, VIS_ICASE_RATE = 2 };

struct vis_ICase
{
    int ierr;
    int maxnode[2];      // largest node index per kind
    vsy_HashTable table; // node index -> record
    int nnodes[2];       // nodes holding values, per kind
    int usetags[2];      // bit t-1: some node holds tag t, per kind
};

vis_ICase* vis_ICaseBegin();
void vis_ICase_Construct(vis_ICase* icase);
void vis_ICase_Destruct(vis_ICase* icase);
void vis_ICaseEnd(vis_ICase* icase);

// Sets the values of n tags of the node (a tag given twice takes the later value).
void vis_ICaseSetSPVdv(vis_ICase* icase, int node, int kind, int n, const int* tags, const double* values);
// The node's tags of the kind, ascending, and their values; count 0 when none (tags and
// values hold 31).
void vis_ICaseSPVdv(vis_ICase* icase, int node, int kind, int* count, int* tags, double* values);
void vis_ICaseSPVMax(vis_ICase* icase, int kind, int* max);
// Nodes that hold values of the kind.
void vis_ICaseSPVNum(vis_ICase* icase, int kind, int* count);
// The tags that any node holds for the kind, ascending.
void vis_ICaseSPVUseTag(vis_ICase* icase, int kind, int* count, int* tags);
