#pragma once
// Standard dataset names: every dataset the kit publishes is named by what it holds,
//
//   [ "HIST." ] type [ ".[" component { "," component } "]" ] { "." segment } "." suffix
//       [ ":" id [ ":" id [ ":" id ] ] ]
//
// type a result-type name ("S", "D"), components component names or free text, segments
// "I" (one part of complex data), "SEC." section ("BOT", "TOP", "MID", "ALL" or a number)
// or free text, the suffix the entity the values belong to:
//
//   "T" none 0/0, "N" node 1/0, "EE" 2/0, "EEN" 2/1, "EF" 3/0, "EFN" 3/1, "E" 4/0,
//   "EL" 4/1, "EIP" 4/12, "D" 10/0, "PCL" 13/0, "MOD" 14/0, "PNL" 15/0,
//   "CPR" contact pair 2600/0, "L" library dataset 6002/0   (entity/child codes)
//
// and the ids decimal integers ("D.N", "S.SEC.TOP.EL:2", "HIST.X.CPR:3", "D.[Y,Z].I.EL:3:7").
// Composition writes the subset that readers need (no sections, "L" or "CPR"), so that
// decomposition gives the parts back. Neither allocates nor reports.

// Names are at most 255 characters; every text buffer of these operations holds 256 bytes.
enum { VDM_DATASETNAME_MAX = 256 };

// Entity codes of dataset suffixes beyond the kit's entity kinds.
enum { VDM_ENTITY_CONTACTPAIR = 2600, VDM_ENTITY_LIBRARY = 6002 };

// Writes the name of the parts into `name` and returns its length: "HIST." when hist is not
// 0, the type's name, ".[" the names of the components (-1 entries passed over) and the
// extra text (null or empty: none) separated by "," and "]", ".I" when the complex mode is
// not 0, 5 or 6, the suffix of entity and child (none for a pair without one), and the ids
// that matter: all three when id3 is not 0, else id1 and id2 when id2 is not 0, else id1
// when it is not 0, each after ":" in plain decimal. A longer name is cut at 255 characters.
int vdm_DatasetNameCompose(int hist, int rtype, int ncomp, const int* comps, const char* extra,
                           int complexMode, int entity, int child, int id1, int id2, int id3,
                           char* name);

// Splits a name (its first 255 characters) into its parts. Outputs:
//   type     the name up to the first "." after the type, "HIST." kept ("HIST.X"); the
//            whole name without its ids when no "." follows the type;
//   hist     1 for a "HIST." name; rtype the type's code (exact match, -1 when none);
//   ncomp    the component codes stored into comps[0 .. ncomp-1]: the bracketed names that
//            are component names, in order, at most maxcomp of them (the rest are dropped);
//   unknown  the bracketed texts that are no component name, joined by ",";
//   iflag    1 when an "I" segment is present; section the "SEC." section: BOT -1, TOP -2,
//            MID -3, ALL -4, else the (signed) number it starts with, 0 for none;
//   extra    the other segments joined by ".";
//   entity, child  from the suffix (0, 0 for any other suffix);
//   id1..id3 the ids, 0 where none is given (a "-" before the digits makes an id negative).
// A "SEC." segment that is not followed by a "." ends the decomposition (no entity, no ids).
void vdm_DatasetNameDecompose(const char* name, char* type, int* hist, int* rtype, int* ncomp,
                              int maxcomp, int* comps, char* unknown, int* iflag, int* section,
                              char* extra, int* entity, int* child, int* id1, int* id2, int* id3);
