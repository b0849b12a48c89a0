#pragma once
// A zip container held in memory (libzip): parts are read and replaced by name, and the whole
// archive comes back as bytes, so the caller decides how it reaches the disk. Below it, what
// reading a workbook's XML parts and their relationships takes, for the export and the import.

#include <pugixml.hpp>

#include <list>
#include <map>
#include <string>
#include <string_view>

struct zip;
struct zip_source;

namespace tk880 {

class ZipPackage {
public:
    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive in `bytes`, which must outlive this object. False with a reason when the
    // bytes are no zip archive.
    bool open(std::string_view bytes, std::string& error);

    bool contains(const std::string& name) const;
    // Reads a whole part; false with a reason when it is missing, larger than `maxSize` or
    // cannot be inflated.
    bool read(const std::string& name, std::string& data, std::string& error, size_t maxSize) const;
    // Replaces a part, or adds it when missing.
    bool write(const std::string& name, std::string data, std::string& error);
    void remove(const std::string& name);

    // The archive with every change; the package is closed afterwards.
    bool finish(std::string& bytes, std::string& error);

private:
    zip_source* source_ = nullptr;
    struct zip* archive_ = nullptr;
    std::list<std::string> pending_;  // data of written parts, kept until the archive is closed
};

// The largest XML part read; no workbook part comes near it.
constexpr size_t kMaxXmlPartSize = 64u << 20;

// Reads and parses an XML part; `doc` points into `bytes`, which must outlive it. False with a
// reason naming the part when it is missing, too large or no XML.
bool readXmlPart(const ZipPackage& zip, const std::string& name, std::string& bytes, pugi::xml_document& doc,
                 std::string& error);

// "xl/worksheets/" for "xl/worksheets/sheet1.xml"; empty for a part at the root.
std::string folderOf(const std::string& part);
// The part that holds the relationships of `part` ("_rels/.rels" for the package's own, "").
std::string relationshipsPartOf(const std::string& part);
// Part name of a relationship target, seen from the folder of the part that holds the relation.
std::string resolvePart(const std::string& fromFolder, std::string_view target);

struct PartRelationship {
    std::string type;
    std::string part;
};
// Relationship id -> its type and target part, for the internal relationships of a parsed
// relationships part of a part in `fromFolder`.
std::map<std::string, PartRelationship> partRelationships(const pugi::xml_document& rels,
                                                          const std::string& fromFolder);

// The r:id of a workbook's sheet entry, whatever the relationships prefix is called.
std::string relationshipId(const pugi::xml_node& sheet);

bool endsWith(std::string_view text, std::string_view tail);

// Element names without their namespace prefix, whatever the part calls it.
inline std::string_view localName(const pugi::xml_node& node)
{
    std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline pugi::xml_node child(const pugi::xml_node& node, std::string_view local)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == local)
            return c;
    return {};
}

template <typename Fn> void forEachChild(const pugi::xml_node& node, std::string_view local, Fn fn)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == local)
            fn(c);
}

}  // namespace tk880
