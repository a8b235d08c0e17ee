#pragma once
// The namespace URI of every XML document the system writes, and of every root element
// taken over from a parsed document. Stored in written files: never change it.

namespace gzn {

inline constexpr const char* XML_NAMESPACE_URI = "http://www.quendor.org/xml/qelm";

} // namespace gzn
