#include "platform/ComponentRegistry.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/Engine.h"
#include "platform/FloatText.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Utf8.h"

namespace ml {
namespace {

std::unordered_map<std::string, ComponentRegistry::Factory>& Factories() {
    static std::unordered_map<std::string, ComponentRegistry::Factory> factories;
    static bool engineRegistered = false;
    if (!engineRegistered) {
        engineRegistered = true;
        RegisterEngineComponents();
    }
    return factories;
}

// Thrown inside the loader only; turned into a warning and a skipped file.
struct BadTemplate {
    std::string reason;
};

// Outlines read straight from a template's text travel in its JSON as one binary value (which
// JSON text itself never gives): the number of outlines, each one's number of points, then the
// points' coordinates.
void EncodeOutlines(const std::vector<uint32_t>& sizes, const std::vector<Vector2>& points,
                    Json::binary_t& out) {
    const uint32_t count = static_cast<uint32_t>(sizes.size());
    out.resize(sizeof count + sizes.size() * sizeof(uint32_t) + points.size() * sizeof(Vector2));
    uint8_t* at = out.data();
    std::memcpy(at, &count, sizeof count);
    at += sizeof count;
    if (!sizes.empty()) std::memcpy(at, sizes.data(), sizes.size() * sizeof(uint32_t));
    at += sizes.size() * sizeof(uint32_t);
    if (!points.empty()) std::memcpy(at, points.data(), points.size() * sizeof(Vector2));
}

void DecodeOutlines(const Json::binary_t& in, std::vector<std::vector<Vector2>>& out) {
    const uint8_t* at = in.data();
    uint32_t count = 0;
    std::memcpy(&count, at, sizeof count);
    at += sizeof count;
    const uint8_t* point = at + size_t(count) * sizeof(uint32_t);
    out.clear();
    out.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t n = 0;
        std::memcpy(&n, at + size_t(i) * sizeof(uint32_t), sizeof n);
        std::vector<Vector2> pts(n);
        if (n) std::memcpy(pts.data(), point, size_t(n) * sizeof(Vector2));
        point += size_t(n) * sizeof(Vector2);
        out.push_back(std::move(pts));
    }
}

}  // namespace

void ComponentRegistry::Register(const std::string& typeName, Factory factory) {
    Factories()[typeName] = std::move(factory);
}

std::unique_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    auto& f = Factories();
    auto it = f.find(typeName);
    return it == f.end() ? nullptr : it->second();
}

bool ComponentRegistry::Knows(const std::string& typeName) {
    return Factories().count(typeName) > 0;
}

// ---------------------------------------------------------------- FieldReader

void FieldReader::Warn(const std::string& what) const {
    Log::Warning((loader_ ? loader_->source_ + ": " : std::string()) + context_ + ": " + what);
}

const Json* FieldReader::Field(const char* key, bool (*ok)(const Json&), const char* expected) {
    if (!Has(key)) return nullptr;
    const Json& v = fields_.at(key);
    if (!ok(v)) {
        Warn(std::string("field ") + key + " is not " + expected);
        return nullptr;
    }
    return &v;
}

void FieldReader::Read(const char* key, bool& out) {
    if (auto* v = Field(
            key, [](const Json& j) { return j.is_boolean(); }, "a boolean"))
        out = v->get<bool>();
}

namespace {

// The value of an integer JSON number if it fits 32 bits. is_number_integer() holds for
// unsigned numbers too, which get<int64_t>() would wrap (2^64 - 1 to -1).
std::optional<int32_t> Int32Of(const Json& j) {
    if (j.is_number_unsigned()) {
        const uint64_t u = j.get<uint64_t>();
        if (u > uint64_t(INT32_MAX)) return std::nullopt;
        return static_cast<int32_t>(u);
    }
    const int64_t n = j.get<int64_t>();
    if (n < INT32_MIN || n > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(n);
}

// A JSON number that a float holds (no infinity from a huge literal).
bool FloatNumber(const Json& j) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    return std::isfinite(d) && std::fabs(d) <= double(FLT_MAX);
}

}  // namespace

void FieldReader::Read(const char* key, int& out) {
    auto* v = Field(
        key, [](const Json& j) { return j.is_number_integer() || j.is_number_unsigned(); }, "an integer");
    if (!v) return;
    if (auto n = Int32Of(*v))
        out = *n;
    else
        Warn(std::string("field ") + key + " is out of range");
}

void FieldReader::ReadInRange(const char* key, int& out, int lo, int hi) {
    int v = out;
    Read(key, v);
    if (v < lo || v > hi) {
        Warn(std::string("field ") + key + " " + std::to_string(v) + " is outside " + std::to_string(lo) +
             " to " + std::to_string(hi));
        v = std::clamp(v, lo, hi);
    }
    out = v;
}

void FieldReader::Read(const char* key, float& out) {
    auto* v = Field(
        key, [](const Json& j) { return j.is_number(); }, "a number");
    if (!v) return;
    if (FloatNumber(*v))
        out = static_cast<float>(v->get<double>());
    else
        Warn(std::string("field ") + key + " is out of range");
}

void FieldReader::Read(const char* key, std::string& out) {
    if (auto* v = Field(
            key, [](const Json& j) { return j.is_string(); }, "a text"))
        out = v->get<std::string>();
}

namespace {
bool NumberArray(const Json& j, size_t minSize, size_t maxSize) {
    if (!j.is_array() || j.size() < minSize || j.size() > maxSize) return false;
    for (auto& e : j)
        if (!FloatNumber(e)) return false;
    return true;
}
}  // namespace

void FieldReader::Read(const char* key, Vector2& out) {
    if (auto* v = Field(
            key, [](const Json& j) { return NumberArray(j, 2, 2); }, "[x, y]"))
        out = {(*v)[0].get<float>(), (*v)[1].get<float>()};
}

void FieldReader::Read(const char* key, Vector3& out) {
    if (auto* v = Field(
            key, [](const Json& j) { return NumberArray(j, 2, 3); }, "[x, y, z]"))
        out = {(*v)[0].get<float>(), (*v)[1].get<float>(), v->size() > 2 ? (*v)[2].get<float>() : 0.f};
}

void FieldReader::Read(const char* key, Color& out) {
    if (auto* v = Field(
            key, [](const Json& j) { return NumberArray(j, 3, 4); }, "[r, g, b, a]"))
        out = {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(),
               v->size() > 3 ? (*v)[3].get<float>() : 1.f};
}

void FieldReader::Read(const char* key, std::vector<std::vector<Vector2>>& out) {
    if (Has(key))
        if (const Json& given = fields_.at(key); given.is_binary()) {
            DecodeOutlines(given.get_binary(), out);  // checked as it was read
            return;
        }
    auto* v = Field(
        key,
        [](const Json& j) {
            if (!j.is_array()) return false;
            for (auto& path : j) {
                if (!path.is_array()) return false;
                for (auto& p : path)
                    if (!NumberArray(p, 2, 2)) return false;
            }
            return true;
        },
        "a list of outlines");
    if (!v) return;
    out.clear();
    for (auto& path : *v) {
        std::vector<Vector2> pts;
        pts.reserve(path.size());
        for (auto& p : path) pts.push_back({p[0].get<float>(), p[1].get<float>()});
        out.push_back(std::move(pts));
    }
}

bool FieldReader::RefPath(const char* key, std::string& path) {
    auto* v = Field(
        key, [](const Json& j) { return j.is_object() && j.contains("ref") && j["ref"].is_string(); },
        "{\"ref\": \"path\"}");
    if (!v) return false;
    path = (*v)["ref"].get<std::string>();
    return true;
}

void FieldReader::Defer(const std::string& path, const char* key, std::function<bool(GameObject*)> bind) {
    if (!loader_) {
        Warn(std::string("reference ") + key + " cannot be resolved here");
        return;
    }
    loader_->refs_.push_back({path, context_ + "." + key, std::move(bind)});
}

// ---------------------------------------------------------------- TemplateLoader

GameObject* TemplateLoader::ReadObject(const Json& node, Transform* parent, const std::string& path,
                                       int depth) {
    std::string here;
    GameObject* g = CreateObject(node, parent, path, depth, here);
    ReadOwnFields(*g, node, here);
    ReadChildren(*g, node, here, parent ? here : std::string(), depth);
    return g;
}

GameObject* TemplateLoader::CreateObject(const Json& node, Transform* parent, const std::string& path,
                                         int depth, std::string& here) {
    // Each level costs stack here and in every later walk of the tree.
    if (depth >= kMaxDepth)
        throw BadTemplate{"objects nested deeper than " + std::to_string(kMaxDepth) + " levels"};
    if (!node.is_object()) throw BadTemplate{path + ": an object must be a JSON object"};
    if (!node.contains("name") || !node["name"].is_string())
        throw BadTemplate{path + ": object without a name"};
    std::string name = node["name"].get<std::string>();
    here = path.empty() ? name : path + "/" + name;
    GameObject* g = parent ? Engine::Get().CreateObject(name, parent) : Engine::Get().CreateTemplate(name);
    if (!parent) root_ = g;
    return g;
}

void TemplateLoader::ReadOwnFields(GameObject& g, const Json& node, const std::string& here) {
    FieldReader fr(node, here, this);
    bool active = g.activeSelf();
    fr.Read("active", active);
    g.SetActive(active);
    Vector3 position = g.transform().GetLocalPosition(), scale = g.transform().GetLocalScale();
    float rotation = g.transform().GetLocalRotation();
    fr.Read("position", position);
    fr.Read("rotation", rotation);
    fr.Read("scale", scale);
    g.transform().SetLocalPosition(position);
    g.transform().SetLocalRotation(rotation);
    g.transform().SetLocalScale(scale);
    if (node.contains("components")) ReadComponents(g, node["components"], here);
}

void TemplateLoader::ReadComponents(GameObject& g, const Json& comps, const std::string& here) {
    if (!comps.is_array()) throw BadTemplate{here + ": components must be a list"};
    for (const Json& c : comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            throw BadTemplate{here + ": component without a type"};
        std::string type = c["type"].get<std::string>();
        auto component = ComponentRegistry::Create(type);
        if (!component) {
            Log::Warning(source_ + ": " + here + ": unknown component type " + type + ", skipped");
            continue;
        }
        static const Json empty = Json::object();
        const Json& fields = c.contains("fields") ? c["fields"] : empty;
        if (!fields.is_object()) throw BadTemplate{here + ": fields of " + type + " must be an object"};
        FieldReader reader(fields, here + " " + type, this);
        component->ReadFields(reader);
        g.Attach(std::move(component));
    }
}

void TemplateLoader::ReadChildren(GameObject& g, const Json& node, const std::string& here,
                                  const std::string& childPath, int depth) {
    if (!node.contains("children")) return;
    const Json& children = node["children"];
    if (!children.is_array()) throw BadTemplate{here + ": children must be a list"};
    // Paths of references are relative to the root, so the root's name is not part of them.
    for (const Json& child : children) ReadObject(child, &g.transform(), childPath, depth + 1);
}

void TemplateLoader::ReadLateRootMembers(const Json& rootNode, size_t keysBefore) {
    Json late = Json::object();
    size_t i = 0;
    for (auto it = rootNode.begin(); it != rootNode.end(); ++it, ++i)
        if (i >= keysBefore) late[it.key()] = *it;
    if (late.empty()) return;
    GameObject& root = *root_;
    if (late.contains("name") && late["name"].is_string()) root.name = late["name"].get<std::string>();
    ReadOwnFields(root, late, root.name);
}

void TemplateLoader::ResolveRefs() {
    for (auto& ref : refs_) {
        Transform* t = ref.path.empty() ? &root_->transform() : root_->transform().Find(ref.path);
        if (!ref.bind(t ? t->GetGameObject() : nullptr))
            Log::Warning(source_ + ": " + ref.context + ": reference \"" + ref.path + "\" not found");
    }
}

namespace {

// Reads a template file as it is parsed. The document is built as JSON values, except that each
// object of the root's "children" (a tile of a map layout) becomes a game object as soon as it is
// closed and its JSON is dropped: the biggest layouts never exist as a whole JSON tree, which
// would take many times the file's size. The root is created when its children begin, from what
// came before; a root whose name comes after its children is read the plain way at the end.
class StreamingReader : public nlohmann::json_sax<Json> {
public:
    using ReadChild = std::function<void(const Json& child)>;
    using MakeRoot = std::function<bool(const Json& partialRoot)>;
    StreamingReader(MakeRoot makeRoot, ReadChild readChild)
        : makeRoot_(std::move(makeRoot)), readChild_(std::move(readChild)) {}

    Json doc;
    bool streamed = false;  // the root was made early and its children read one by one

    bool null() override { return Put(Json(nullptr)); }
    bool boolean(bool v) override { return Put(Json(v)); }
    bool number_integer(number_integer_t v) override { return Put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Put(Json(v)); }
    bool string(string_t& v) override { return Put(Json(std::move(v))); }
    bool binary(binary_t& v) override { return Put(Json::binary(std::move(v))); }
    bool start_object(std::size_t) override {
        const bool isRoot = stack_.size() == 1 && key_ == "root";
        if (isRoot && streamed) throw BadTemplate{"two root objects"};
        Json* p = Open(Json::object());
        p->get_ref<Json::object_t&>().reserve(4);  // an object, a component or its fields
        if (isRoot) root_ = p;
        return true;
    }
    bool start_array(std::size_t) override {
        const bool isChildren = root_ && stack_.back() == root_ && key_ == "children";
        Json* p = Open(Json::array());
        // Most arrays of a template are points, [x, y]: their room in one allocation.
        p->get_ref<Json::array_t&>().reserve(2);
        if (isChildren && !childrenSeen_) {
            childrenSeen_ = true;
            children_ = p;
            streamed = makeRoot_(*root_);
        }
        return true;
    }
    bool end_object() override {
        Json* closing = stack_.back();
        stack_.pop_back();
        if (closing == root_) {
            // Later members of the document may move it; nothing below refers to it again.
            root_ = children_ = nullptr;
        } else if (streamed && children_ && stack_.back() == children_) {
            readChild_(*closing);
            children_->get_ref<Json::array_t&>().pop_back();
        }
        return true;
    }
    bool end_array() override {
        stack_.pop_back();
        return true;
    }
    bool key(string_t& k) override {
        key_ = k;
        slot_ = &(*stack_.back())[k];
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        throw BadTemplate{e.what()};
    }

private:
    // Places a value where the parse is: the document, the next element or the member just named.
    Json* Place(Json&& v) {
        if (stack_.empty()) {
            doc = std::move(v);
            return &doc;
        }
        Json& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return &top.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }
    bool Put(Json&& v) {
        Place(std::move(v));
        key_.clear();
        return true;
    }
    Json* Open(Json&& v) {
        Json* p = Place(std::move(v));
        stack_.push_back(p);
        key_.clear();
        return p;
    }

    MakeRoot makeRoot_;
    ReadChild readChild_;
    std::vector<Json*> stack_;
    Json* slot_ = nullptr;
    Json* root_ = nullptr;
    Json* children_ = nullptr;
    bool childrenSeen_ = false;
    std::string key_;
};

}  // namespace

namespace {

// Reads standard JSON into a SAX interface several times faster than the general reader on
// template files, which are mostly numbers: no character buffer per token, numbers straight
// from the text. Everything the general reader refuses (bad UTF-8, control characters in
// texts, lone surrogates, leading zeros, trailing content) is refused here too, as a BadTemplate.
class FastJsonReader {
public:
    FastJsonReader(std::string_view text, nlohmann::json_sax<Json>& sax)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), sax_(sax) {}

    void Read() {
        std::vector<char> open;  // '{' or '[' of each container around the parse
        for (;;) {
            // A value.
            SkipSpace();
            if (p_ == end_) Fail("unexpected end of input");
            const char c = *p_;
            const bool outlines = pathsNext_;
            pathsNext_ = false;
            if (c == '[' && outlines && Outlines()) {
                if (!sax_.binary(outlines_)) return;
            } else if (c == '{' || c == '[') {
                ++p_;
                if (!(c == '{' ? sax_.start_object(std::size_t(-1)) : sax_.start_array(std::size_t(-1))))
                    return;
                SkipSpace();
                if (p_ < end_ && *p_ == (c == '{' ? '}' : ']')) {
                    ++p_;
                    if (!(c == '{' ? sax_.end_object() : sax_.end_array())) return;
                } else {
                    open.push_back(c);
                    if (c == '{' && !Key()) return;
                    continue;
                }
            } else if (!Scalar()) {
                return;
            }
            // What follows a value: a separator, the end of its container, or the end.
            for (;;) {
                SkipSpace();
                if (open.empty()) {
                    if (p_ != end_) Fail("unexpected content after the document");
                    return;
                }
                if (p_ == end_) Fail("unexpected end of input");
                const char close = open.back() == '{' ? '}' : ']';
                if (*p_ == ',') {
                    ++p_;
                    if (open.back() == '{' && !Key()) return;
                    break;
                }
                if (*p_ != close) Fail(open.back() == '{' ? "expected , or }" : "expected , or ]");
                ++p_;
                open.pop_back();
                if (!(close == '}' ? sax_.end_object() : sax_.end_array())) return;
            }
        }
    }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw BadTemplate{"parse error at byte " + std::to_string(p_ - begin_) + ": " + what};
    }

    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    // A member's name and its colon.
    bool Key() {
        SkipSpace();
        if (p_ == end_ || *p_ != '"') Fail("expected a member name");
        std::string k = Text();
        SkipSpace();
        if (p_ == end_ || *p_ != ':') Fail("expected :");
        ++p_;
        pathsNext_ = k == "paths";
        return sax_.key(k);
    }

    // The value of a member "paths" as the shapes write it, [[[x, y], ...], ...], read straight
    // into the floats FieldReader takes from it and handed on as one binary value (EncodeOutlines)
    // instead of a JSON value per point and number: most of a map layout is outlines. Anything
    // else, or anything the general reading refuses or reports, is left for the general reading
    // from the start (false).
    bool Outlines() {
        const char* start = p_;
        outlineSizes_.clear();
        outlinePoints_.clear();
        auto expect = [&](char c) {
            SkipSpace();
            if (p_ == end_ || *p_ != c) return false;
            ++p_;
            return true;
        };
        auto next = [&](char close) {  // after an element: true for another, false at the end
            SkipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                return 1;
            }
            if (p_ < end_ && *p_ == close) {
                ++p_;
                return 0;
            }
            return -1;
        };
        bool ok = expect('[');
        SkipSpace();
        if (ok && p_ < end_ && *p_ == ']') {
            ++p_;
        } else {
            for (int more = 1; ok && more == 1; more = next(']'), ok = ok && more >= 0) {
                ok = expect('[');
                uint32_t points = 0;
                SkipSpace();
                if (ok && p_ < end_ && *p_ == ']') {
                    ++p_;
                } else {
                    for (int morePoints = 1; ok && morePoints == 1;
                         morePoints = next(']'), ok = ok && morePoints >= 0) {
                        Vector2 q;
                        ok = expect('[') && PlainFloat(q.x) && expect(',') && PlainFloat(q.y) && expect(']');
                        outlinePoints_.push_back(q);
                        ++points;
                    }
                }
                outlineSizes_.push_back(points);
            }
        }
        if (!ok) {
            p_ = start;
            return false;
        }
        EncodeOutlines(outlineSizes_, outlinePoints_, outlines_);
        return true;
    }

    // A number as Number reads it, then as FieldReader turns it into a float; false (and where it
    // stopped does not matter) for what is not a number or what a float does not hold.
    bool PlainFloat(float& out) {
        SkipSpace();
        const char* start = p_;
        bool negative = false, integer = true;
        if (!ScanNumber(negative, integer)) return false;
        if (integer) {
            if (negative) {
                int64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) {
                    out = static_cast<float>(v);
                    return true;
                }
            } else {
                uint64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) {
                    out = static_cast<float>(v);
                    return true;
                }
            }
        }
        double v = 0;
        if (!FloatText::ParseDouble(start, p_, v)) v = std::strtod(std::string(start, p_).c_str(), nullptr);
        if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return false;
        out = static_cast<float>(v);
        return true;
    }

    bool Scalar() {
        switch (*p_) {
            case '"': {
                std::string v = Text();
                return sax_.string(v);
            }
            case 't':
                Literal("true");
                return sax_.boolean(true);
            case 'f':
                Literal("false");
                return sax_.boolean(false);
            case 'n':
                Literal("null");
                return sax_.null();
            default:
                return Number();
        }
    }

    void Literal(std::string_view word) {
        if (size_t(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            Fail("unknown literal");
        p_ += word.size();
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Moves past a number's text as JSON spells it (sign, digits without a leading zero, fraction,
    // exponent); false where the spelling breaks, wherever that leaves the reader.
    bool ScanNumber(bool& negative, bool& integer) {
        negative = p_ < end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !Digit(*p_)) return false;
        if (*p_ == '0')
            ++p_;
        else
            while (p_ < end_ && Digit(*p_)) ++p_;
        integer = true;
        if (p_ < end_ && *p_ == '.') {
            integer = false;
            ++p_;
            if (p_ == end_ || !Digit(*p_)) return false;
            while (p_ < end_ && Digit(*p_)) ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            integer = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !Digit(*p_)) return false;
            while (p_ < end_ && Digit(*p_)) ++p_;
        }
        return true;
    }

    bool Number() {
        const char* start = p_;
        bool negative = false, integer = true;
        if (!ScanNumber(negative, integer)) Fail("invalid number");
        if (integer) {
            if (negative) {
                int64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) return sax_.number_integer(v);
            } else {
                uint64_t v = 0;
                if (std::from_chars(start, p_, v).ec == std::errc()) return sax_.number_unsigned(v);
            }
            // Too big for 64 bits: a floating-point number, as the general reader gives.
        }
        std::string token(start, p_);
        double v = 0;
        if (!FloatText::ParseDouble(start, p_, v)) v = std::strtod(token.c_str(), nullptr);  // underflow: 0
        if (!std::isfinite(v)) Fail("number overflow");
        return sax_.number_float(v, token);
    }

    // A quoted text, its escapes decoded; the bytes must be UTF-8.
    std::string Text() {
        ++p_;  // the opening quote
        std::string out;
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && static_cast<unsigned char>(*p_) >= 0x20) ++p_;
            CheckUtf8(run, p_);
            out.append(run, p_);
            if (p_ == end_) Fail("unterminated text");
            if (*p_ == '"') {
                ++p_;
                return out;
            }
            if (*p_ != '\\') Fail("control character in a text");
            ++p_;
            if (p_ == end_) Fail("unterminated text");
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    Escaped(out);
                    break;
                default:
                    Fail("invalid escape");
            }
        }
    }

    unsigned Hex4() {
        if (end_ - p_ < 4) Fail("invalid \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i, ++p_) {
            const char c = *p_;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= unsigned(c - 'A' + 10);
            else
                Fail("invalid \\u escape");
        }
        return v;
    }

    void Escaped(std::string& out) {
        unsigned cp = Hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) Fail("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Fail("high surrogate without its pair");
            p_ += 2;
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("high surrogate without its pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(char32_t(cp), out);
    }

    void CheckUtf8(const char* from, const char* to) const {
        const auto* s = reinterpret_cast<const unsigned char*>(from);
        const auto* e = reinterpret_cast<const unsigned char*>(to);
        auto cont = [&](const unsigned char* q, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return q < e && *q >= lo && *q <= hi;
        };
        while (s < e) {
            const unsigned char c = *s;
            if (c < 0x80) {
                ++s;
            } else if (c >= 0xC2 && c <= 0xDF && cont(s + 1)) {
                s += 2;
            } else if (c >= 0xE0 && c <= 0xEF &&
                       cont(s + 1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) && cont(s + 2)) {
                s += 3;
            } else if (c >= 0xF0 && c <= 0xF4 &&
                       cont(s + 1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && cont(s + 2) &&
                       cont(s + 3)) {
                s += 4;
            } else {
                Fail("invalid UTF-8 in a text");
            }
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    nlohmann::json_sax<Json>& sax_;
    bool pathsNext_ = false;  // the value about to be read is a member "paths"
    std::vector<uint32_t> outlineSizes_;
    std::vector<Vector2> outlinePoints_;
    Json::binary_t outlines_;
};

}  // namespace

GameObject* TemplateLoader::Load(const std::string& text, const std::string& source) {
    TemplateLoader loader;
    loader.source_ = source;
    try {
        size_t keysBefore = 0;  // members of the root read when it was made
        StreamingReader reader(
            [&](const Json& partialRoot) {
                if (!partialRoot.contains("name") || !partialRoot["name"].is_string()) return false;
                std::string here;
                GameObject* root = loader.CreateObject(partialRoot, nullptr, "", 0, here);
                loader.ReadOwnFields(*root, partialRoot, here);
                keysBefore = partialRoot.size();
                return true;
            },
            [&](const Json& child) { loader.ReadObject(child, &loader.root_->transform(), "", 1); });
        FastJsonReader(text, reader).Read();
        const Json& doc = reader.doc;
        if (!doc.is_object() || !doc.contains("root")) throw BadTemplate{"no root object"};
        if (doc.contains("format") && (!doc["format"].is_number_integer() || Int32Of(doc["format"]) != 1))
            throw BadTemplate{"unsupported format version"};
        if (!reader.streamed)
            loader.ReadObject(doc["root"], nullptr, "", 0);
        else
            loader.ReadLateRootMembers(doc["root"], keysBefore);
        loader.ResolveRefs();
    } catch (const BadTemplate& e) {
        Log::Warning("template " + source + " skipped: " + e.reason);
        if (loader.root_) Engine::Get().Destroy(loader.root_);
        return nullptr;
    } catch (const std::exception& e) {
        Log::Warning("template " + source + " skipped: " + e.what());
        if (loader.root_) Engine::Get().Destroy(loader.root_);
        return nullptr;
    }
    return loader.root_;
}

namespace {

// Follows the parse only as far as the root object's "name"; everything else is skipped.
class RootNameReader : public JsonKeyFollower {
public:
    std::optional<std::string> name;

protected:
    bool OnString(const std::string& s) override {
        if (Parents().size() == 2 && Parents()[1] == "root" && Key() == "name") {
            name = s;
            return false;  // found: stop reading
        }
        return true;
    }
};

}  // namespace

std::optional<std::string> TemplateLoader::RootName(const std::string& text) {
    RootNameReader reader;
    Json::sax_parse(text, &reader, nlohmann::detail::input_format_t::json, false);
    return reader.name;
}

std::vector<GameObject*> TemplateLoader::LoadFolder(const std::string& folder) {
    std::vector<GameObject*> out;
    for (auto& asset : Resources::LoadAllText(folder))
        if (GameObject* t = Load(asset.text, folder + "/" + asset.name)) out.push_back(t);
    return out;
}

}  // namespace ml
