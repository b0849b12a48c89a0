#include "ZipPackage.h"

#include <zip.h>

#include <algorithm>
#include <vector>

namespace tk880 {

namespace {

constexpr zip_uint32_t kDeflateLevel = 6;

std::string zipErrorText(zip_error_t* error)
{
    return zip_error_strerror(error);
}

}  // namespace

ZipPackage::~ZipPackage()
{
    // archive_ is still set when finish was not reached or failed, and discarding drops the
    // changes unwritten. This runs before pending_ is destroyed, so the archive's buffers are
    // still there.
    if (archive_)
        zip_discard(archive_);
    if (source_)
        zip_source_free(source_);
}

bool ZipPackage::open(std::string_view bytes, std::string& error)
{
    zip_error_t ze;
    zip_error_init(&ze);
    source_ = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &ze);
    if (!source_) {
        error = zipErrorText(&ze);
        zip_error_fini(&ze);
        return false;
    }
    // The archive writes its result back into this source on close: keep it past that.
    zip_source_keep(source_);
    // On success the archive owns one reference to the source and source_ holds the kept one. On
    // failure the archive takes none, so both are released below.
    archive_ = zip_open_from_source(source_, ZIP_CHECKCONS, &ze);
    if (!archive_) {
        error = zipErrorText(&ze);
        zip_error_fini(&ze);
        zip_source_free(source_);
        zip_source_free(source_);
        source_ = nullptr;
        return false;
    }
    zip_error_fini(&ze);
    return true;
}

bool ZipPackage::contains(const std::string& name) const
{
    return archive_ && zip_name_locate(archive_, name.c_str(), 0) >= 0;
}

bool ZipPackage::read(const std::string& name, std::string& data, std::string& error, size_t maxSize) const
{
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) {
        error = "缺少 " + name;
        return false;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE)) {
        error = name + "：" + zip_strerror(archive_);
        return false;
    }
    // Checked before the buffer is allocated, so a part that declares a huge size costs no memory.
    if (st.size > maxSize) {
        error = name + " 过大";
        return false;
    }
    zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
    if (!file) {
        error = name + "：" + zip_strerror(archive_);
        return false;
    }
    data.assign(static_cast<size_t>(st.size), '\0');
    zip_uint64_t done = 0;
    // zip_fread may return less than asked, so it repeats until the declared size is reached. Zero
    // bytes before that means the part is cut short; an empty part skips the loop.
    while (done < st.size) {
        const zip_int64_t n = zip_fread(file, data.data() + done, st.size - done);
        if (n <= 0) {
            error = name + "：" + (n < 0 ? std::string(zip_file_strerror(file)) : std::string("数据不完整"));
            zip_fclose(file);
            return false;
        }
        done += static_cast<zip_uint64_t>(n);
    }
    zip_fclose(file);
    return true;
}

bool ZipPackage::write(const std::string& name, std::string data, std::string& error)
{
    pending_.push_back(std::move(data));
    const std::string& kept = pending_.back();
    zip_source_t* part = zip_source_buffer(archive_, kept.data(), kept.size(), 0);
    if (!part) {
        error = name + "：" + zip_strerror(archive_);
        return false;
    }
    zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index >= 0 ? zip_file_replace(archive_, static_cast<zip_uint64_t>(index), part, 0) != 0
                   : (index = zip_file_add(archive_, name.c_str(), part, ZIP_FL_ENC_UTF_8)) < 0) {
        zip_source_free(part);
        error = name + "：" + zip_strerror(archive_);
        return false;
    }
    // Unless told, libzip deflates at level 9, which costs four times zlib's usual level on
    // sheet XML for no smaller part. The level goes with ZIP_CM_DEFAULT (deflate): this libzip
    // drops it when the method named is the one the template's entry already has.
    if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFAULT, kDeflateLevel) !=
        0) {
        error = name + "：" + zip_strerror(archive_);
        return false;
    }
    return true;
}

void ZipPackage::remove(const std::string& name)
{
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index >= 0)
        zip_delete(archive_, static_cast<zip_uint64_t>(index));
}

bool ZipPackage::finish(std::string& bytes, std::string& error)
{
    if (zip_close(archive_) != 0) {
        error = zip_strerror(archive_);
        return false;
    }
    // A successful close has freed the archive, so the destructor must not discard it again.
    archive_ = nullptr;
    pending_.clear();
    if (zip_source_open(source_) != 0) {
        error = zip_error_strerror(zip_source_error(source_));
        return false;
    }
    bytes.clear();
    char buffer[65536];
    zip_int64_t n = 0;
    while ((n = zip_source_read(source_, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<size_t>(n));
    const bool ok = n == 0;
    if (!ok)
        error = zip_error_strerror(zip_source_error(source_));
    zip_source_close(source_);
    return ok;
}

bool readXmlPart(const ZipPackage& zip, const std::string& name, std::string& bytes, pugi::xml_document& doc,
                 std::string& error)
{
    if (!zip.read(name, bytes, error, kMaxXmlPartSize))
        return false;
    // The declaration is kept so that a part written back says what it said.
    const pugi::xml_parse_result r = doc.load_buffer_inplace(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata);
    if (!r) {
        error = name + " 不是有效的 XML（" + r.description() + "）";
        return false;
    }
    return true;
}

std::string folderOf(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string relationshipsPartOf(const std::string& part)
{
    const std::string folder = folderOf(part);
    return folder + "_rels/" + part.substr(folder.size()) + ".rels";
}

std::string resolvePart(const std::string& fromFolder, std::string_view target)
{
    std::string path = !target.empty() && target.front() == '/' ? std::string(target.substr(1))
                                                                : fromFolder + std::string(target);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string piece = path.substr(start, slash - start);
        if (piece == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return out;
}

std::map<std::string, PartRelationship> partRelationships(const pugi::xml_document& rels,
                                                          const std::string& fromFolder)
{
    std::map<std::string, PartRelationship> out;
    forEachChild(rels.document_element(), "Relationship", [&](const pugi::xml_node& r) {
        if (std::string_view(r.attribute("TargetMode").value()) == "External")
            return;
        out[r.attribute("Id").value()] = {r.attribute("Type").value(),
                                          resolvePart(fromFolder, r.attribute("Target").value())};
    });
    return out;
}

std::string relationshipId(const pugi::xml_node& sheet)
{
    for (pugi::xml_attribute a = sheet.first_attribute(); a; a = a.next_attribute())
        if (endsWith(a.name(), ":id"))
            return a.value();
    return {};
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace tk880
