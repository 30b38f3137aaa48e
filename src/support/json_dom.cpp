// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/json_dom.h"

#include "support/huge_pages.h"
#include "support/json.h"
#include "support/path_text.h"

namespace quillmoor::json {

namespace {

// The parser's tables for a large document are sized from it and filled once, so they are made
// here, before the parse, with huge pages asked for (see huge_pages.h). Their members are public
// though undocumented; the sizes given are the least simdjson allocates, so no advice reaches
// past a table.
void prepareForLarge(dom::parser& parser, std::size_t size) {
    if (size < hugePageWorthBytes / 2) return;
    if (parser.allocate(size) != simdjson::SUCCESS || parser.doc.allocate(size) != simdjson::SUCCESS) return;
    preferHugePages(parser.doc.tape.get(), (size + 3) * sizeof(std::uint64_t));
    preferHugePages(parser.doc.string_buf.get(), 5 * size / 3);
    preferHugePages(parser.implementation->structural_indexes.get(), (size + 1) * sizeof(std::uint32_t));
}

dom::element rootOf(simdjson::simdjson_result<dom::element> parsed) {
    dom::element root;
    if (const auto error = std::move(parsed).get(root))
        throw DecodingError(std::string("Not JSON: ") + simdjson::error_message(error));
    return root;
}

}  // namespace

dom::element StrictReader::parse(dom::parser& parser, std::string_view text) {
    prepareForLarge(parser, text.size());
    return rootOf(parser.parse(simdjson::padded_string(text)));
}

dom::element StrictReader::parse(dom::parser& parser, const std::string& text) {
    if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING) return parse(parser, std::string_view(text));
    prepareForLarge(parser, text.size());
    return rootOf(parser.parse(text.data(), text.size(), false));
}

void StrictReader::fail(const char* what) const {
    throw DecodingError("The " + subject_ + " value \"" + what + "\" is missing or of the wrong type.");
}

dom::object StrictReader::objectOf(dom::element e, const char* what) const {
    dom::object o;
    if (e.get_object().get(o)) fail(what);
    return o;
}

dom::array StrictReader::arrayOf(dom::element e, const char* what) const {
    dom::array a;
    if (e.get_array().get(a)) fail(what);
    return a;
}

std::int64_t StrictReader::int64Of(dom::element e, const char* what) const {
    std::int64_t v = 0;
    if (e.get_int64().get(v)) fail(what);
    return v;
}

std::uint64_t StrictReader::uint64Of(dom::element e, const char* what) const {
    std::uint64_t v = 0;
    if (e.get_uint64().get(v)) fail(what);
    return v;
}

double StrictReader::doubleOf(dom::element e, const char* what) const {
    double v = 0;
    if (e.get_double().get(v)) fail(what);
    return v;
}

bool StrictReader::boolOf(dom::element e, const char* what) const {
    bool v = false;
    if (e.get_bool().get(v)) fail(what);
    return v;
}

std::string StrictReader::pathOf(dom::element e, const char* what) const {
    std::string_view text;
    if (e.get_string().get(text)) fail(what);
    return pathOf(text, what);
}

std::string StrictReader::pathOf(std::string_view text, const char* what) const {
    // Paths that are not UTF-8 are stored escaped (a leading NUL); the shared reader undoes it.
    if (text.empty() || text.front() != '\0') return std::string(text);
    return pathFromJson(Json(std::string(text)), what);
}

dom::element StrictReader::member(dom::object o, const char* key) const {
    dom::element e;
    if (o.at_key(key).get(e)) fail(key);
    return e;
}

std::optional<dom::element> StrictReader::optionalMember(dom::object o, const char* key) {
    dom::element e;
    if (o.at_key(key).get(e) || e.is_null()) return std::nullopt;
    return e;
}

}  // namespace quillmoor::json
