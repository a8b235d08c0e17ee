#pragma once
// One result of a database: its name, kind and mapping, and per state the ids of the
// result-values blocks that hold its values.
#include "MorCore/Str.h"
#include "MorQelm/writer/blocks/Block.h"

namespace mor {
namespace qelm {

class ResultBlockPrivate;

class ResultBlock : public Block
{
public:
    enum ResultType
    {
        NO_RESULT_TYPE = -1,
        SCALAR = 0,
        VECTOR = 1,
        DISPLACEMENT = 2,
        TENSOR = 3
    };

    // The value 2 has no meaning.
    enum ResultMapping
    {
        UNKNOWN_MAPPING = -1,
        NODE_MAPPING = 0,
        ELEMENT_MAPPING = 1,
        ELEMENT_NODE_MAPPING = 3,
        ELEMENT_FACE_MAPPING = 4
    };

    enum StrainType
    {
        NO_STRAIN = -1,
        ENGINEERING = 0,
        STANDARD = 1
    };

    // An unknown type or mapping is reported; a displacement result always maps to nodes.
    ResultBlock(int blockId, ResultType resultType, ResultMapping resultMapping);
    ~ResultBlock() override;

    void setName(const mor::Str& name);
    // A block whose name is still blank is named by its kind and the id ("Vector result 3").
    void setResultId(int resultId);
    void setStrainType(StrainType strainType);
    void setRelativeDisplacements(bool relative);
    // A name given twice keeps its first value.
    void addAttribute(const mor::Str& name, const mor::Str& value);
    // Records that values of the state are in that result-values block (several blocks per
    // state allowed, each listed once). False for negative ids.
    bool addResultValuesBlock(int resultValuesBlockId, int stateId);

    ResultType resultType() const;
    ResultMapping resultMapping() const;

    // Also fails without any result-values block or without a result id.
    bool checkValidity() const override;
    QelmBlock* qelmBlock() const override;

private:
    ResultBlockPrivate* m_d;
};

} // namespace qelm
} // namespace mor
