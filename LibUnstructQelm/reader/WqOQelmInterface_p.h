#pragma once
// Failure reporting of the Qelm data interface: the code goes into the caller's error, and
// the message is composed only when the interface's logger takes error lines.
#include "LibUnstructGrid/base/WqOError.h"

#define QELM_IF_FAIL(error, code, text)                                                        \
    do {                                                                                       \
        WqError::Set((error), (code));                                                         \
        if (LogOn())                                                                           \
            m_logger->error((text), GZN_CODE_LOCATION);                                        \
        return false;                                                                          \
    } while (0)

#define QELM_IF_LOG(text)                                                                      \
    do {                                                                                       \
        if (LogOn())                                                                           \
            m_logger->error((text), GZN_CODE_LOCATION);                                        \
    } while (0)

#include <functional>

#include "LibUnstructGrid/base/WqVector.h"

class WqDataFEMPart;
class QelmResultValuesBlock;

namespace qelm_reader {

// Indices into a part's source block ids (set when the part is built).
enum { SOURCE_ELEMENT_BLOCK = 0, SOURCE_IFS_BLOCK = 1, SOURCE_NODE_BLOCK = 2 };

// A stored float above this (2.99e38 in single precision) marks an undefined value.
const double kFloatUndefinedMarker = static_cast<double>(2.99e38f);

// The block a part's values of a mapping belong to and how many items they have (node
// block and nodes; element block and elements, element-node entries or faces; 0 and 0
// for any other mapping).
struct PartItems
{
    int blockId = 0;
    int count = 0;
};
PartItems ItemsOf(const WqDataFEMPart* part, int mapping);

// Calls visit(j, t) for each item j of the m items of a part that takes value t of a
// values block of numValues values: by item id when the block and the part's items carry
// ids, else for node values the node's index in its node block, else by position. Only
// node and element values go through ids and node-block indices; other mappings are by
// position. A t outside the values is never visited.
void ForEachIndexedItem(const WqDataFEMPart* part, const QelmResultValuesBlock* block, int mapping, int m,
                        int numValues, const std::function<void(int, int)>& visit);

bool IsUndefinedComponent(double value);
// Von Mises (shear as stored) or a principal value (engineering shear halved) of a tensor
// XX, YY, ZZ, XY, YZ, ZX; DBL_MAX when a component is undefined.
double DeriveTensorScalar(int operation, const double tensor[6], bool engineering);
// Principal direction times principal value; the undefined vector when a component is
// undefined.
WqVector DeriveTensorVector(int operation, const double tensor[6], bool engineering);

} // namespace qelm_reader
