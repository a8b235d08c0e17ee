#pragma once
// Names of the values of the kit's small enumerations, so that every library and writer
// prints the same words. Classes:
//   0 colours, 1 and 9 positions, 2 off/on, 3 axes, 4 line styles, 5 entity kinds (the
//   entity type codes 0..15), 6 point symbols, 7 number formats, 8 scale kinds, 10 cursor
//   kinds, 11 element classes (long names), 12 fractions, 13 shapes (shape codes 0..9),
//   14 counts one to ten, 15 counts 1 2 3 4 6 8, 16 "On", 17 "Off", 18 element classes
//   (short names), 19 degree-of-freedom kinds (indices 1..15), 20 the kit version text
//   (any index), 21 no/yes, 22 cell-zone kinds, 23 zone and boundary types, 24 entity
//   attribute keys (the association types 0..44), 25 entity kinds in four characters
//   (some with a trailing blank).

// A constant text (never freed nor changed), or null for an unknown class or an index
// outside the class's table.
const char* vsy_EnumName(int enumClass, int index);
