// The fixture text of a database (README.md): what odb_Odb::save writes. Everything the format
// holds is written; parts are not (their instances are), nor the element control parameters,
// the invariants of field outputs and the section attributes the format has no words for.
#include <charconv>
#include <string>

#include "platform/odbapi/odbExtensions.h"
#include "platform/odbapi/odbRecords_p.h"

namespace odbapi {
namespace detail {

namespace {

// Serializes a database record into line-oriented fixture text, returned as one string. Text
// builds that string from words: it puts one space between words, but none at the start of a line
// or directly after key(), and end() closes the line. writeFixture sets the order of the output.
// It writes the signature line, the database header, the named section categories and the
// sections. Then comes each instance with its nodes, elements and sets, then the assembly with its
// nodes, elements, sets and datum coordinate systems, and last each step with its frames and
// fields. Every helper appends to the same Text passed by reference, so the order of the calls is
// the order of the output.
class Text
{
public:
    // Every builder method returns *this, so a whole statement can be written as one chain of
    // calls ending in end().
    Text& word(const std::string& w)
    {
        separate();
        m_out += w;
        return *this;
    }
    Text& number(long long v) { return word(std::to_string(v)); }
    // The shortest text that reads back as the same value (C locale).
    template <class Real>
    Text& real(Real v)
    {
        char buffer[64];
        // With no precision argument, to_chars writes the shortest form that parses back to the
        // same value. It writes no terminator, so the string is built from buffer up to r.ptr.
        const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, v);
        return word(std::string(buffer, r.ptr));
    }
    Text& quoted(const std::string& text)
    {
        separate();
        m_out += '"';
        for (char c : text)
        {
            // A quote or a backslash inside the text gets a backslash in front of it, so a"b is
            // written as "a\"b".
            if (c == '"' || c == '\\')
                m_out += '\\';
            m_out += c;
        }
        m_out += '"';
        return *this;
    }
    // "key=", the value that follows joined to it.
    Text& key(const char* name)
    {
        word(std::string(name) + "=");
        // The flag makes the next word's separate() skip the space once, so
        // key("thickness").real(0.5) gives thickness=0.5.
        m_glue = true;
        return *this;
    }
    Text& attribute(const char* name, const std::string& value) { return key(name).quoted(value); }
    // The integer form is built as a single word, so it needs no glue; attribute("nodes", 8) gives
    // nodes=8.
    Text& attribute(const char* key, long long value) { return word(std::string(key) + "=" + std::to_string(value)); }
    Text& end()
    {
        // end() does not call separate(). Setting m_fresh is what stops the first word of the next
        // line from getting a leading space.
        m_out += '\n';
        m_fresh = true;
        return *this;
    }
    // take() moves the buffer out, so Text holds nothing usable afterwards; writeFixture calls it
    // last.
    std::string take() { return std::move(m_out); }

private:
    void separate()
    {
        // One space is added only in the middle of a line and not right after a key. Both flags
        // are cleared, so the glue lasts for one word only.
        if (!m_fresh && !m_glue)
            m_out += ' ';
        m_fresh = false;
        m_glue = false;
    }
    std::string m_out;
    bool m_fresh = true;
    bool m_glue = false;
};

void writeNodes(Text& t, const NodeStore& store)
{
    // An empty store writes nothing, not even a "nodes 0" header.
    if (store.labels.empty())
        return;
    // The header gives the node count, then each line holds a label and x y z. coordinates is
    // flat, so node i uses entries 3i to 3i+2.
    t.word("nodes").number(static_cast<long long>(store.labels.size())).end();
    for (std::size_t i = 0; i < store.labels.size(); ++i)
    {
        t.number(store.labels[i]);
        for (int c = 0; c < 3; ++c)
            t.real(store.coordinates[3 * i + static_cast<std::size_t>(c)]);
        t.end();
    }
}

// Runs of elements of one type, each an elements statement.
void writeElements(Text& t, const ElementStore& store, bool assembly)
{
    // Only consecutive elements of the same type are grouped. Types 0,0,1,0 give three statements
    // of 2, 1 and 1 elements, because the two groups of type 0 are not next to each other.
    std::size_t i = 0;
    while (i < store.labels.size())
    {
        const int type = store.typeOfElement[i];
        std::size_t j = i;
        while (j < store.labels.size() && store.typeOfElement[j] == type)
            ++j;
        const ElementType& et = store.types[static_cast<std::size_t>(type)];
        t.word("elements").number(static_cast<long long>(j - i)).word("type=" + et.name).attribute("geometry", et.geometry)
            .attribute("nodes", et.nodeCount);
        if (et.category && !et.category->name.empty())
            t.attribute("category", et.category->name);
        t.end();
        for (std::size_t e = i; e < j; ++e)
        {
            t.number(store.labels[e]);
            // connectivityStart holds one more entry than there are elements, and element e's
            // nodes are connectivity[start[e]] up to but not including connectivity[start[e+1]].
            for (std::int64_t k = store.connectivityStart[e]; k < store.connectivityStart[e + 1]; ++k)
            {
                const std::size_t n = static_cast<std::size_t>(k);
                // In the assembly, a node owned by an instance with a non-zero index is preceded
                // by that instance's quoted name. A node with index 0 is written as a bare label.
                if (assembly && store.nodeInstance[n] != 0)
                    t.quoted(store.instanceNames[static_cast<std::size_t>(store.nodeInstance[n])]);
                t.number(store.connectivity[n]);
            }
            t.end();
        }
        i = j;
    }
}

void writeSets(Text& t, const EntityRecord& entity, bool assembly)
{
    for (const auto& set : entity.sets)
    {
        if (set->kind == SURFACE_SET)
            continue; // a written database has no surfaces
        const char* statement = set->kind == ELEMENT_SET ? "element-set" : "node-set";
        // Turns a member index into a label, taken from the owning entity's element labels or node
        // labels depending on the set kind.
        auto label = [&](const SetMembers& m, int index) {
            const std::size_t i = static_cast<std::size_t>(index);
            return set->kind == ELEMENT_SET ? m.entity->elements.labels[i] : m.entity->nodes.labels[i];
        };
        if (!assembly)
        {
            // Outside the assembly, the header count is the total number of members, and each
            // label gets its own line. Members with 3 and 2 indices give a count of 5 and five
            // lines.
            std::size_t count = 0;
            for (const SetMembers& m : set->members)
                count += m.indices.size();
            t.word(statement).quoted(set->name).number(static_cast<long long>(count));
            t.word(set->internal ? "internal=yes" : "internal=no").end();
            for (const SetMembers& m : set->members)
                for (int index : m.indices)
                    t.number(label(m, index)).end();
            continue;
        }
        // In the assembly, the header count is the number of member groups. Each following line
        // holds one group: its entity name, how many labels it has, and the labels.
        t.word(statement).quoted(set->name).number(static_cast<long long>(set->members.size()));
        t.word(set->internal ? "internal=yes" : "internal=no").end();
        for (std::size_t g = 0; g < set->members.size(); ++g)
        {
            const SetMembers& m = set->members[g];
            // The name is written as an empty quoted string when the entity's nodes.entity is
            // negative.
            t.quoted(m.entity->nodes.entity < 0 ? std::string() : m.entity->name)
                .number(static_cast<long long>(m.indices.size()));
            for (int index : m.indices)
                t.number(label(m, index));
            t.end();
        }
    }
}

void writeSections(Text& t, const DatabaseRecord& db)
{
    for (const auto& s : db.sections)
    {
        std::string kind = s->kind;
        // A trailing "Section" (7 characters) is removed, so "HomogeneousShellSection" becomes
        // kind=HomogeneousShell. A kind without that suffix is written unchanged.
        const std::size_t suffix = kind.rfind("Section");
        if (suffix != std::string::npos && suffix + 7 == kind.size())
            kind.erase(suffix);
        t.word("section").quoted(s->name).word("kind=" + kind);
        // The branches test the full, unstripped s->kind. Any other kind gets only its name and
        // kind.
        if (s->kind == "HomogeneousSolidSection")
            t.attribute("material", s->material).end();
        else if (s->kind == "HomogeneousShellSection")
        {
            t.attribute("material", s->material).key("thickness").real(s->thickness);
            t.attribute("int-points", s->numIntPts);
            if (!s->thicknessType.empty())
                t.word("thickness-type=" + s->thicknessType);
            t.end();
        }
        else if (s->kind == "CompositeShellSection")
        {
            // A layers count comes first, then one line per layer: thickness, integration points,
            // quoted material, then the angle.
            t.attribute("layers", s->layup.size()).word(s->symmetric ? "symmetric=yes" : "symmetric=no");
            if (!s->thicknessType.empty())
                t.word("thickness-type=" + s->thicknessType);
            t.end();
            for (int l = 0; l < s->layup.size(); ++l)
            {
                const kseO_SectionLayer& layer = s->layup[l];
                t.real(layer.thickness()).number(layer.numIntPts()).quoted(layer.material().cStr());
                const odb_Union& angle = layer.orientAngle();
                // An empty string angle means the angle is numeric. If getFloat throws
                // nex_Exception, 0 is written instead.
                if (angle.getString().empty())
                {
                    double value = 0.0;
                    try
                    {
                        value = angle.getFloat();
                    }
                    catch (const nex_Exception&)
                    {
                    }
                    t.real(value);
                }
                else
                    t.quoted(angle.getString().cStr());
                t.end();
            }
        }
        else
            t.end();
    }
}

void writeField(Text& t, const FieldRecord& f)
{
    t.word("field").quoted(f.name).attribute("type", f.dataType);
    if (!f.description.empty())
        t.attribute("description", f.description);
    if (f.componentLabels.size() > 0)
    {
        std::string labels;
        for (int i = 0; i < f.componentLabels.size(); ++i)
            labels += (i ? "," : "") + std::string(f.componentLabels[i].cStr());
        t.attribute("components", labels);
    }
    if (f.complex)
        t.word("complex=yes");
    t.end();
    // Each location line is followed by the section-point lines for that location.
    for (int l = 0; l < f.locations.size(); ++l)
    {
        const odb_FieldLocation& location = f.locations[l];
        t.word("location").attribute("position", location.position()).end();
        for (int p = 0; p < location.sectionPoints().size(); ++p)
            t.word("section-point").number(location.sectionPoint(p).number())
                .quoted(location.sectionPoint(p).description().cStr()).end();
    }
    for (const auto& block : f.blocks)
    {
        const BulkBlockRecord& b = *block;
        // When no record is found for the block's instance, the instance attribute is written as
        // an empty string.
        const EntityRecord* entity = Builder::record(b.instance);
        t.word("block").attribute("position", b.position).attribute("instance", entity ? entity->name : "");
        t.attribute("values", b.length).attribute("width", b.width);
        // The elements and section-point attributes are written only when they have meaningful
        // values: a positive count and a section point numbered 1 or more.
        if (b.numberOfElements > 0)
            t.attribute("elements", b.numberOfElements);
        if (b.sectionPoint.number() >= 1)
            t.attribute("section-point", b.sectionPoint.number());
        t.end();
        // An empty array writes no line at all, so a keyword never appears without values after
        // it.
        auto ints = [&](const char* name, const std::vector<int>& values) {
            if (values.empty())
                return;
            t.word(name);
            for (int v : values)
                t.number(v);
            t.end();
        };
        auto reals = [&](const char* name, const std::vector<float>& values) {
            if (values.empty())
                return;
            t.word(name);
            for (float v : values)
                t.real(v);
            t.end();
        };
        ints("node-labels", b.nodeLabels);
        ints("element-labels", b.elementLabels);
        reals("data", b.data);
        reals("conjugate-data", b.conjugate);
    }
}

} // namespace

std::string writeFixture(const DatabaseRecord& db)
{
    Text t;
    // The signature and format version make up the first line.
    t.word(std::string(FIXTURE_SIGNATURE) + " " + std::to_string(FIXTURE_VERSION)).end();
    t.word("database").attribute("title", db.title).attribute("version", db.jobData.version().cStr());
    t.attribute("creation-time", db.jobData.creationTime().cStr()).end();
    for (const auto& category : db.categoryRecords)
    {
        // Unnamed categories are skipped, just as writeElements leaves out the category attribute
        // for them.
        if (category->name.empty())
            continue;
        t.word("section-category").quoted(category->name).quoted(category->description).end();
        for (int p = 0; p < category->points.size(); ++p)
            t.word("section-point").number(category->points[p].number())
                .quoted(category->points[p].description().cStr()).end();
    }
    writeSections(t, db);
    for (const auto& instance : db.instanceRecords)
    {
        t.word("instance").quoted(instance->name).attribute("space", instance->embeddedSpace).end();
        writeNodes(t, instance->nodes);
        writeElements(t, instance->elements, false);
        writeSets(t, *instance, false);
    }
    t.word("assembly").quoted(db.assemblyRecord.name).end();
    writeNodes(t, db.assemblyRecord.nodes);
    writeElements(t, db.assemblyRecord.elements, true);
    writeSets(t, db.assemblyRecord, true);
    odb_RepositoryIT<odb_DatumCsys> csys(db.assemblyRecord.datumCsyses);
    for (csys.first(); !csys.isDone(); csys.next())
    {
        const odb_DatumCsys& c = csys.currentValue();
        t.word("datum-csys").quoted(c.name().cStr()).attribute("type", c.type()).end();
        // Four lines of three floats each: the origin, then the x, y and z axes.
        const float* rows[4] = {c.origin(), c.xAxis(), c.yAxis(), c.zAxis()};
        for (const float* row : rows)
        {
            for (int k = 0; k < 3; ++k)
                t.real(row[k]);
            t.end();
        }
    }
    for (const auto& step : db.stepRecords)
    {
        t.word("step").quoted(step->name).attribute("description", step->description)
            .attribute("procedure", step->procedure).attribute("domain", step->domain);
        // key() glues each real to its name, giving for example time-period=1 total-time=2.
        t.key("time-period").real(step->timePeriod).key("total-time").real(step->totalTime);
        t.word(step->nlgeom ? "nlgeom=yes" : "nlgeom=no");
        if (!step->defaultDeformedField.empty())
            t.attribute("deformed-field", step->defaultDeformedField);
        t.end();
        for (const auto& frame : step->frameRecords)
        {
            // Each frame header is followed directly by all of that frame's fields.
            t.word("frame").attribute("description", frame->description).key("value").real(frame->frameValue);
            t.attribute("domain", frame->domain).attribute("increment", frame->incrementNumber).end();
            for (const auto& field : frame->fieldRecords)
                writeField(t, *field);
        }
    }
    return t.take();
}

} // namespace detail
} // namespace odbapi
