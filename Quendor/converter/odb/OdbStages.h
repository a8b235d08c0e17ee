#pragma once
// The export stages of the direct output-database route, run in this order by convertOdb:
// geometry (instances become parts), element sets, steps and frames (states and results).
class OdbExportSession;
class odb_FieldOutput;
class odb_Instance;
class odb_Odb;
class odb_SectionPoint;
class odb_SequenceElement;

namespace mor {
namespace qelm {
class ResultBlock;
}
} // namespace mor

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

// The label of a section point, stored as a result's "SectionName": shell layers by the first
// piece of the description ("SPOS", "SNEG", "MID", "fraction = f"), else "Int. Pnt. <index + 1>".
mor::Str sectionPointName(int sectionPointIndex, int position, const odb_SectionPoint& sectionPoint);

// Copies the values of one result of one frame (the field's subset at a position, all of it or
// one section point's share) into one list per part, rotated into the global system, and writes
// them as one result-values block per part for the state. Runs one parallel loop per bulk data
// block unless the session is sequential; both ways give the same values.
bool exportOdbFieldValues(OdbExportSession& session, const odb_FieldOutput& subset, int position,
                          const odb_SectionPoint& sectionPoint, int stateId, mor::qelm::ResultBlock& resultBlock);

// The rotation of a local coordinate system: the quaternion of one value (orientation width 4:
// x, y, z, w; width 2: a rotation about z given by z, w) as a matrix whose columns are the
// local axes (platform/odbapi/odbLocalSystem.h), in single precision. A zero quaternion gives
// the identity.
void odbQuaternionMatrix(const float* quaternion, int orientationWidth, float r[3][3]);
// vector = R vector.
void odbRotateVector(const float r[3][3], float vector[3]);
// tensor = R (tensor R^T), the symmetric tensor as XX, YY, ZZ, XY, YZ, XZ: it turns with the
// vectors of the same local system.
void odbRotateTensor(const float r[3][3], float tensor[6]);
