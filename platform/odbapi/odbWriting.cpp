// Creating and writing databases: declared for the writers that will need them; until fixtures
// can be written, each operation throws odb_Exception.
#include "platform/odbapi/odbExtensions.h"
#include "platform/odbapi/odbRecords_p.h"

namespace {

[[noreturn]] void notAvailable(const char* operation)
{
    throw odb_Exception(odb_String(std::string(operation) +
                                   ": writing output databases is not available in this build."));
}

} // namespace

odb_Odb& Odb(const odb_String&, const odb_String&, const odb_String&, const odb_String&, SMABasStringMode)
{
    notAvailable("Odb");
}

void odb_Odb::save(const odb_String&, SMABasStringMode)
{
    notAvailable("odb_Odb::save");
}

odb_Part& odb_Odb::Part(const odb_String&, odb_Enum::odb_DimensionEnum, int)
{
    notAvailable("odb_Odb::Part");
}

odb_Step& odb_Odb::Step(const odb_String&, const odb_String&, odb_Enum::odb_DomainEnum, double, const odb_String&,
                        const odb_String&, double, bool)
{
    notAvailable("odb_Odb::Step");
}

odb_SectionCategory& odb_Odb::SectionCategory(const odb_String&, const odb_String&)
{
    notAvailable("odb_Odb::SectionCategory");
}

odb_SectionPoint odb_SectionCategory::SectionPoint(int, const odb_String&)
{
    notAvailable("odb_SectionCategory::SectionPoint");
}

odb_Set& odb_Instance::NodeSet(const odb_String&, const odb_SequenceInt&, bool, bool)
{
    notAvailable("odb_Instance::NodeSet");
}

odb_Set& odb_Instance::ElementSet(const odb_String&, const odb_SequenceInt&, bool)
{
    notAvailable("odb_Instance::ElementSet");
}

odb_Instance& odb_Assembly::Instance(const odb_String&, const odb_Part&, const odb_SequenceSequenceFloat&)
{
    notAvailable("odb_Assembly::Instance");
}

odb_Set& odb_Assembly::NodeSet(const odb_String&, const odb_SequenceString&, const odb_SequenceSequenceInt&, bool,
                               bool)
{
    notAvailable("odb_Assembly::NodeSet");
}

odb_Set& odb_Assembly::ElementSet(const odb_String&, const odb_SequenceString&, const odb_SequenceSequenceInt&, bool)
{
    notAvailable("odb_Assembly::ElementSet");
}

void odb_Assembly::addNodes(const odb_SequenceInt&, const odb_SequenceSequenceFloat&, const odb_String&)
{
    notAvailable("odb_Assembly::addNodes");
}

void odb_Assembly::addElements(const odb_SequenceInt&, const odb_SequenceSequenceInt&,
                               const odb_Sequence<odb_SequenceString>&, const odb_String&, const odb_String&,
                               const odb_SectionCategory&, const odb_ElemCtrlParams&)
{
    notAvailable("odb_Assembly::addElements");
}

odb_DatumCsys& odb_Assembly::DatumCsysByThreePoints(const odb_String&, odb_Enum::odb_DatumCsysTypeEnum, const float*,
                                                    const float*, const float*)
{
    notAvailable("odb_Assembly::DatumCsysByThreePoints");
}

void odb_Part::addNodes(const odb_SequenceInt&, const odb_SequenceSequenceFloat&, const odb_String&)
{
    notAvailable("odb_Part::addNodes");
}

void odb_Part::addElements(const odb_SequenceInt&, const odb_SequenceSequenceInt&, const odb_String&,
                           const odb_String&, const odb_SectionCategory&, const odb_ElemCtrlParams&)
{
    notAvailable("odb_Part::addElements");
}

odb_Frame& odb_Step::Frame(int, float, const odb_String&)
{
    notAvailable("odb_Step::Frame");
}

void odb_Step::setDefaultDeformedField(const odb_FieldOutput&)
{
    notAvailable("odb_Step::setDefaultDeformedField");
}

odb_FieldOutput& odb_Frame::FieldOutput(const odb_String&, const odb_String&, odb_Enum::odb_DataTypeEnum,
                                        const odb_SequenceString&, const odb_Sequence<odb_InvariantEnum>&, bool)
{
    notAvailable("odb_Frame::FieldOutput");
}

void odb_FieldOutput::addData(odb_Enum::odb_ResultPositionEnum, const odb_Set&, const odb_SequenceSequenceFloat&,
                              const odb_SectionPoint&, const odb_SequenceSequenceFloat&)
{
    notAvailable("odb_FieldOutput::addData");
}
