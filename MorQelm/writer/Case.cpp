/*
 * Holds one case of a file being written and writes it only when the file is closed. The
 * constructor checks its arguments, binds to the file's open session, creates the case XML
 * document and registers itself with the file. The setters check that the session is still open
 * and store properties, a description and a snapshot in the private part. On close, doFinalWrite
 * calls writeToFile, which fills the root attributes, writes the description and an RGB copy of
 * the snapshot, adds the case document and then the properties file.
 */
#include "MorQelm/writer/Case.h"

#include <cstdint>
#include <new>

#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqRGBImage.h"
#include "LibUnstructQelm/WqOQelmAccess.h"
#include "MorCore/values/PropertyConvert_p.h"
#include "MorQelm/schema/PropertySchema.h"
#include "MorQelm/writer/File_p.h"
#include "MorQelm/writer/blocks/ApiLog_p.h"
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace qelm {

// ---------------------------------------------------------------------------------------
// Private part

bool CasePrivate::createCaseDocument()
{
    // A negative id would give a folder name such as "Case-1", so no document is made and the
    // later close fails for the missing document.
    if (m_caseId < 0) {
        QELM_API_ERROR(gzn::String("Case id %1 is invalid.").arg(m_caseId));
        return false;
    }
    // Creating the document twice is refused, so the document made by the constructor is never
    // replaced.
    if (m_document.notNull()) {
        QELM_API_ERROR("Case document already created");
        return false;
    }
    gzn::ref<gzn::XmlDocument> document = gzn::XmlDocument::create();
    if (document.isNull() || !document->createRootElement(gzn::String("Case"), m_caseId, gzn::String(gzn::XML_NAMESPACE_URI))) {
        QELM_API_ERROR("Failed to create case document");
        return false;
    }
    m_document = document;
    return true;
}

// The close of the file reports failure through this return and logs one extra line on top of
// whatever writeToFile logged.
bool CasePrivate::doFinalWrite()
{
    if (!writeToFile()) {
        QELM_API_ERROR("Eror writing case.");
        return false;
    }
    return true;
}

bool CasePrivate::writeToFile()
{
    QelmAccess* container = access();
    UG_ASSERT_TEXT(container != nullptr, "m_access", nullptr);
    // The document is missing when the constructor rejected its arguments, for example a negative
    // database id; the test of that case expects exactly this line and then a failed close.
    if (m_document.isNull()) {
        QELM_API_ERROR("Case document did not exist, call create() before if using delayed writing.");
        return false;
    }
    // The assertion above only reports and continues, so the missing container still has to be
    // handled here.
    if (!container)
        return false;
    gzn::XmlElement* root = m_document->getRootElement(gzn::String("Case"));
    if (!root) {
        QELM_API_ERROR("Could not find root element for case.");
        return false;
    }
    // For case id 1 the folder is "Case1" and every data file of the case goes under "Case1" plus
    // the container's separator.
    const gzn::String folder = gzn::String("Case%1").arg(m_caseId);
    const WqString prefix = WqString(folder) + QelmAccess::PathSeparator();
    // The attributes are set again on every call, so a close that is tried again overwrites them
    // instead of adding them twice.
    root->setAttributeString(gzn::String("Name"), toGznString(m_name));
    root->setAttributeInt(gzn::String("DatabaseID"), m_databaseId);
    root->setAttributeString(gzn::String("Folder"), folder);
    root->setAttributeString(gzn::String("QelmProperties"), gzn::String("QelmProperties.xml"));
    root->setAttributeString(gzn::String("FullDatabase"), gzn::String("true"));

    // An empty description writes neither the child element nor the HTML file, so readers find no
    // Description.html.
    if (!m_description.isEmpty()) {
        if (!root->firstChildElement(gzn::String("Description")) &&
            !root->addChildElement(gzn::String("Description"), gzn::String("Description.html")))
            return false;
        if (!container->WriteDataString(prefix + WqString(L"Description.html"), ug::toWqString(m_description))) {
            QELM_API_ERROR("Error writing the case description image to the Qelm file.");
            return false;
        }
    }
    if (m_snapshot) {
        // A close that is tried again does not list the snapshot twice.
        if (!root->firstChildElement(gzn::String("Snapshot")))
            root->addChildElement(gzn::String("Snapshot"), gzn::String("Snapshot.jpeg"));
        const RgbaImage& rgba = *m_snapshot;
        WqRGBImage rgb;
        bool ok = true;
        // setSnapshot only keeps images with positive sizes, so this guard matters only for a
        // snapshot stored some other way.
        if (rgba.width > 0 && rgba.height > 0) {
            ok = rgb.Allocate(rgba.width, rgba.height, false);
            if (ok) {
                unsigned char* out = rgb.GetData();
                // The pixel count is computed in size_t so a large width times height does not
                // overflow int.
                const size_t pixels = static_cast<size_t>(rgba.width) * static_cast<size_t>(rgba.height);
                for (size_t i = 0; i < pixels; ++i) {
                    // Alpha is dropped: pixel i is read from bytes 4i to 4i+2 and written to 3i to
                    // 3i+2, so pixel 1 reads bytes 4, 5, 6 and writes 3, 4, 5.
                    out[3 * i] = rgba.pixels[4 * i];
                    out[3 * i + 1] = rgba.pixels[4 * i + 1];
                    out[3 * i + 2] = rgba.pixels[4 * i + 2];
                }
            }
        }
        if (!ok || !container->WriteImage(prefix + WqString(L"Snapshot.jpeg"), rgb)) {
            QELM_API_ERROR("Error writing the snapshot image to the Qelm file.");
            return false;
        }
    }
    // The case document is added only after its description and snapshot were written, so a
    // failure there leaves the case out of the container.
    if (!container->AddCase(m_document.p(), true)) {
        QELM_API_ERROR("Error adding the case document to the Qelm file.");
        return false;
    }
    // Without properties the case still succeeds, and no QelmProperties.xml is written.
    if (m_properties.isNull())
        return true;
    gzn::ref<gzn::PropertySetCollection> properties = toGznPropertySetCollection(*m_properties);
    return properties.notNull() &&
           container->WriteProperties(prefix + WqString(L"QelmProperties.xml"), *properties);
}

// ---------------------------------------------------------------------------------------
// Case

Case::Case(File* file, const mor::Str& name, int caseId, int databaseId) : m_pimpl(new CasePrivate)
{
    // The fields are stored before any check, so even a rejected case keeps its ids for later
    // messages and for registration.
    CasePrivate& d = *m_pimpl;
    d.m_caseId = caseId;
    d.m_databaseId = databaseId;
    d.m_name = name;
    // Only the first failed check is logged; the later ones are not evaluated.
    if (!file) {
        QELM_API_ERROR(gzn::String("Given file pointer was NULL. (case id %1).").arg(caseId));
    } else if (name.isEmpty()) {
        QELM_API_ERROR(gzn::String("Given case name was empty. (case id %1).").arg(caseId));
    } else if (caseId < 0) {
        QELM_API_ERROR(gzn::String("Given case id was negative. (case id %1).").arg(caseId));
    } else if (databaseId < 0) {
        QELM_API_ERROR(gzn::String("Given database id was negative. (case id %1, database id %2).").arg(caseId).arg(databaseId));
    } else if (!file->access()) {
        QELM_API_ERROR(gzn::String("Given file was in invalid state. (case id %1). File must be created or opened for "
                                   "append before adding a case.")
                           .arg(caseId));
    } else {
        // The case shares the file's session, which fileGone later uses to tell whether the file
        // is still open.
        d.m_access = file->m_pimpl->m_session;
        if (!d.createCaseDocument())
            QELM_API_ERROR(gzn::String("Could not create case xml file for id %1.").arg(caseId));
    }
    // Registration is tried whenever a file was given, even after a failed check, so such a case
    // stays registered and its missing document stops the close; a duplicate case id makes addCase
    // fail and logs this line.
    if (file && !file->m_pimpl->addCase(this))
        QELM_API_ERROR(gzn::String("Could not register case instance. (case id %1).").arg(caseId));
}

Case::~Case()
{
    delete m_pimpl;
}

int Case::caseId() const
{
    return m_pimpl->m_caseId;
}

namespace {

// A case whose file was closed, released or created anew can no longer be written.
bool fileGone(const CasePrivate& d)
{
    // m_access is set only on the successful constructor path, so a case that was never bound is
    // not reported as gone here.
    if (d.m_access.notNull() && !d.access()) {
        QELM_API_ERROR(gzn::String("The file of the case is no longer open. (case id %1).").arg(d.m_caseId));
        return true;
    }
    return false;
}

} // namespace

bool Case::setProperties(mor::PropertySetCollection* properties)
{
    CasePrivate& d = *m_pimpl;
    if (fileGone(d))
        return false;
    // The collection is kept before it is validated, so invalid properties are still written at
    // close; a null pointer clears them and succeeds.
    d.m_properties = properties;
    if (!properties)
        return true;
    gzn::ref<gzn::PropertySetCollection> collection = toGznPropertySetCollection(*properties);
    PropertySchema::MessageList messages;
    // Each schema message is logged on its own line, so two faults give two error lines.
    if (collection.notNull() && PropertySchema::validate(*collection, &messages))
        return true;
    for (const gzn::String& message : messages)
        QELM_API_ERROR(message);
    return false;
}

bool Case::setDescription(const mor::Str& html)
{
    if (fileGone(*m_pimpl))
        return false;
    m_pimpl->m_description = html;
    return true;
}

bool Case::setSnapshot(int width, int height, const std::vector<unsigned char>& rgbaPixels)
{
    CasePrivate& d = *m_pimpl;
    if (fileGone(d))
        return false;
    // The size is computed in 64 bits so width times height times 4 cannot overflow; for 2 x 2 it
    // is 16, and 15 given bytes are refused.
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    if (width <= 0 || height <= 0 || bytes != static_cast<int64_t>(rgbaPixels.size())) {
        QELM_API_ERROR(gzn::String("Snapshot of %1 x %2 pixels does not match its %3 bytes. (case id %4).")
                           .arg(width)
                           .arg(height)
                           .arg(static_cast<unsigned long long>(rgbaPixels.size()))
                           .arg(d.m_caseId));
        return false;
    }
    // Copying the pixel vector may throw std::bad_alloc, which is turned into a logged failure; on
    // success any earlier snapshot is replaced.
    try {
        std::unique_ptr<RgbaImage> image(new RgbaImage);
        image->width = width;
        image->height = height;
        image->pixels = rgbaPixels;
        d.m_snapshot = std::move(image);
    } catch (const std::bad_alloc&) {
        QELM_API_ERROR(gzn::String("Out of memory while keeping the snapshot. (case id %1).").arg(d.m_caseId));
        return false;
    }
    return true;
}

} // namespace qelm
} // namespace mor
