#pragma once
// The export stages of the direct output-database route, run in this order by convertOdb:
// geometry (instances become parts), element sets, steps and frames (states and results).
class OdbExportSession;
class odb_Instance;
class odb_Odb;
class odb_SequenceElement;

#include <vector>

#include "MorCore/Str.h"

// One part per section assignment of each instance (the last assignment first), one for the
// elements no assignment took, or one for the whole instance; then the geometry and
// geometry-info blocks.
bool exportOdbGeometry(OdbExportSession& session);

// Builds and writes the element and node blocks of one part from the elements of the sequence
// that no earlier part of the instance took; marks them in `used` (by their index in the
// instance).
bool buildOdbPart(OdbExportSession& session, const odb_Instance& instance, int partId, const mor::Str& partName,
                  const odb_SequenceElement& elements, std::vector<bool>& used);

// The Qelm element type of an element geometry code of the output-database API; 17 (unknown)
// for codes without one.
int classifyOdbElementType(int geometryCode);

// The element sets of the instances and the root assembly, as set blocks.
bool exportOdbSets(OdbExportSession& session);

// The chosen steps and frames as state groups and states, their field outputs as results, and
// then the state-info block and the result blocks.
bool exportOdbSteps(OdbExportSession& session);
