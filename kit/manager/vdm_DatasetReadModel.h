#pragma once
// Serving standard model datasets from model objects. A format library that builds kit
// model objects itself publishes them with the definers of kit/datasets/vdm_LibraryDef.h, which
// give every dataset a numeric identifier; when a dataset is read, the library's read
// operation hands its objects, the identifier and the caller's buffer to these operations,
// which write the values in the layout the definers sized and the library manager reads.
//
// Every operation takes the buffer's length in values of the dataset's type and first
// works out how many values the objects give for the dataset: when the two differ nothing
// is written and SYS_ERROR_VALUE "Buffer length= %lld does not match the dataset,
// identifier= %d, values= %lld" is reported under the operation's name; the operations
// never write beyond the length. They return 0 or the code reported.
//
// Identifiers and the buffer's type (i int, f float, d double, f/d by the precision flag):
//   connectivity (vdm_DatasetReadConnect; 1012 and 1013 only there): 1012 parameters
//   (200 i: nodes, elements, 3, 6, zeros), 1013 (200 i zeros), 1002 element starts from 1,
//   1003 and 1036 node counts, 1004 node lists, 1030 packed topologies (shape << 28 |
//   maxi << 16 | maxj << 8 | maxk), 1037 shapes, 1038 maxi, maxj, maxk, 1041 integration
//   point counts, element association tables (1005 0, 1035 8, 1009 10, 1015 5, 1031 12,
//   1039 11, 1032 25, 1010 1, 1011 2, 1014 4, 1060 13, 1062 14, 1063 26, 1064 27, 1065 28,
//   1066 29, 1016 3, 1017 30, 1078 41, 1059 42, 1073 34, 1074 35, 1075 36, 1043 43,
//   1044 44), 1008 associations 31 and 32, 1076 and 1077 (element, edge or face, value)
//   triples of edge association 34 and face association 35, 1085 face normals (d) and 1086
//   their (element, face) pairs, 1082 edge tangents (d) and 1083 their pairs, 1020
//   coordinates (f/d), node association tables (1022 10, 1042 9, 1025 4, 1023 0, 1027 5,
//   1034 6, 1028 3, 1069 33, 1070 34, 1071 35, 1072 36, 1058 42), 1080 part ids, 1081 part
//   names (20 words of 80 zero-filled characters), 1088 structured part ids, 1089 their
//   three sizes; 1026 writes nothing.
//   units: 1103 (12 i: base and conversion units of quantities 1, 2, 3, 4, 6, 7), 1104 (7 d).
//   global property: 1285 flags, 1283 ints (i), 1280 reals (d), 1284 text words (i), each
//   stream preceded by its count (a double in 1280).
//   coordinate systems, in key order: 1100 origin and cosines (12 f/d each), 1102 types,
//   1101 ids.
//   sets of number m: 1019 element set ids, 1021 node set ids, 1024 (element, face or edge)
//   pairs of entity set m.
//   analytic surface m (layout of vdm_LibraryDefASurf): 6000 type, 6001 segment point ids,
//   6002 segment types, 6003 points (d), 6004 reals (d), 6005 name (20 words), 6006 facet
//   point ids, 6007 facet types, 6008 trim loops' words, 6009 their sizes, 6010 NURBS
//   control point ids, 6011 six numbers per NURBS (kind, nu, ku, nv, kv, trim words), 6012
//   NURBS trim words.
//   materials (in table order): 1130 reals (d), 1133 ints, 1135 flags (each stream
//   preceded by its count, a double in 1130), 1132 material types, 1131 keys, 1136 names
//   (20 words each); element properties alike with 1150, 1153, 1154 text words, 1155,
//   1152 classes, 1151, 1156; solution properties (list order) 1160, 1163, 1164, 1165,
//   1162 classes, 1161 their positions 1 .. n.
//   curves (table order): 1180 (d) per curve a column of the largest (m + 1) p + 4: the
//   four factors, the p abscissae and the p m tabulated values of a piecewise-linear curve,
//   zeros after; 1183 (m, p) pairs, 1182 types, 1181 keys.
//   restraint case m (a complex case in mode 5 while it is read; the caller's mode comes
//   back): 1115 name, 1113 node tags in use, 1112 nodes holding a nonzero constraint, per
//   node and tag 1110 the type, 1111 (d, pairs when complex) the prescribed value, 1114 the
//   master, 1120 the table ids (two when complex), 1121 the derivative type, 0 where none;
//   1119, 1118, 1116, 1117 the same for elements.
//   multipoint-constraint case m, constraints with terms by index: 1170 nodes, 1171 tags
//   and 1172 (d) coefficients (0 but for equations), 1173 term counts, 1174 (d)
//   right-hand sides, 1175 indices, 1176 types.
//   initial conditions of case m, kind 1 (1190 .. 1192) and 2 (1193 .. 1195): values (d,
//   one per tag in use, 0 where a node has none), nodes, tags in use.
//   load case m (complex: pairs, the case in mode 5 while read): 1124 name, 1123 (d)
//   translational acceleration, angular velocity, angular acceleration, centre; per load
//   kind (kit/datasets/vdm_ModelLayout.h) its values (d) entity after entity (node loads:
//   "CONC" the force then the moment), its nodes, elements or (element, number) pairs, its
//   table ids.
//   contact pair m: 1300 (d) 128 reals, the values of types 1, 4, 5, 6, 9 first; 1301 128
//   flags (types 0 .. 10 set); 1302 128 ints, the values of types 0, 2, 3, 7, 8, 10 first;
//   1310 master, slave and contact type; 1320 and 1321 the master elements, 1322 their
//   masks of faces or edges; 1324, 1325 the (element, number) pairs of the master faces or
//   edges; 1323 the master analytic surface; 1330 and 1331 the slave elements (or nodes),
//   1332 their masks (1 for a node); 1335, 1336 the slave pairs; 1334 the slave nodes and
//   1333 (d) their areas.
#include <cstdint>

struct vdm_Dataset;
struct vis_Connect;
struct vis_GProp;
struct vis_Units;
struct vsy_CVect;
struct vsy_Dictionary;
struct vsy_HashTable;
struct vsy_List;

// Sets served to 0, then writes the dataset of the identifier when it belongs to a family
// whose object is given and sets served to 1. An identifier of no family, or of a family
// whose object is null, leaves served at 0 and the buffer untouched without a report (the
// library answers it itself); 1012 and 1013 are left to the library. A set, surface, case
// or pair number m that its table does not hold reports SYS_ERROR_VALUE "No object,
// identifier= %d, number= %d".
int vdm_DatasetReadModel(vis_Connect* connect, vsy_HashTable* csys, vsy_HashTable* nodesets, vsy_HashTable* elemsets,
                         vsy_HashTable* entsets, vsy_HashTable* mprop, vsy_HashTable* eprop, vsy_HashTable* tcurve,
                         vsy_HashTable* rcase, vsy_HashTable* icase, vsy_HashTable* lcase, vsy_HashTable* mcase,
                         vsy_HashTable* asurf, vsy_HashTable* cpair, vsy_List* sprop, vis_GProp* gprop,
                         vis_Units* units, int id, int m, int dbl, void* buffer, std::int64_t length, int* served);

// The connectivity family; the buffer of the identifier's type is used (ints for all but
// 1020, 1082, 1085). An identifier outside the family reports SYS_ERROR_VALUE
// "identifier= %d".
int vdm_DatasetReadConnect(vis_Connect* connect, int id, int dbl, int* ibuf, float* fbuf, double* dbuf,
                           std::int64_t length);

// The element data (vis_ElemDat) of the key as one dataset: per element its values
// (single or double by the flag), per element node when the data are; elements without
// values give zeros. A key the table does not hold writes nothing.
int vdm_DatasetReadElemDat(vsy_HashTable* hash, int key, int dbl, float* fbuf, double* dbuf, std::int64_t length);

// The ids of the named id translation (vis_IdTran), or the rows of the named row list
// (vsy_CVect): with s = 0 entries 1 .. n in order; with s > 0 the s selected entries (each
// 1 .. n) in the given order, and offsets[0 .. s] the start of each and the total. A name
// the dictionary does not hold, or a selected entry outside 1 .. n, reports
// SYS_ERROR_VALUE.
int vdm_DatasetReadIdTran(vsy_Dictionary* dict, const char* name, int n, int s, const int* selected, int* buffer,
                          int* offsets, std::int64_t length);
int vdm_DatasetReadCVect(vsy_Dictionary* dict, const char* name, int n, int s, const int* selected, int* buffer,
                         int* offsets, std::int64_t length);

// The ids of the id translation stored under the bracketed name of an "ID.[name]:N" or
// "ID.[name]:E" dataset.
int vdm_DatasetReadElemDatv(vsy_Dictionary* dict, vdm_Dataset* dataset, int* buffer, std::int64_t length);
