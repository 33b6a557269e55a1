#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace ml {

using Json = nlohmann::ordered_json;

// Follows a JSON parse without building anything: at each value it knows the key the value stands
// under and the keys of the containers around it ("" for the top level and for array items). A
// reader derived from it looks at the values it wants; returning false from a hook stops the parse.
class JsonKeyFollower : public nlohmann::json_sax<Json> {
public:
    bool null() override { return Value(); }
    bool boolean(bool v) override { return OnBoolean(v) && Value(); }
    bool number_integer(number_integer_t) override { return Value(); }
    bool number_unsigned(number_unsigned_t) override { return Value(); }
    bool number_float(number_float_t, const string_t&) override { return Value(); }
    bool string(string_t& s) override { return OnString(s) && Value(); }
    bool binary(binary_t&) override { return Value(); }
    bool start_object(std::size_t) override { return Open(); }
    bool start_array(std::size_t) override { return Open(); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        key_ = k;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

protected:
    virtual bool OnBoolean(bool) { return true; }
    virtual bool OnString(const std::string&) { return true; }
    const std::string& Key() const { return key_; }
    const std::vector<std::string>& Parents() const { return parents_; }

private:
    bool Value() {
        key_.clear();
        return true;
    }
    bool Open() {
        parents_.push_back(key_);
        key_.clear();
        return true;
    }
    bool Close() {
        if (!parents_.empty()) parents_.pop_back();
        key_.clear();
        return true;
    }
    std::string key_;
    std::vector<std::string> parents_;
};

// Creates components by type name so that object trees can be read from data files.
class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;
    static void Register(const std::string& typeName, Factory factory);
    template <class T>
    static void Register(const std::string& typeName) {
        Register(typeName, [] { return std::make_unique<T>(); });
    }
    // nullptr for an unknown name.
    static std::unique_ptr<Component> Create(const std::string& typeName);
    static bool Knows(const std::string& typeName);
};

// Engine components (camera, shapes, sprites, UI) register themselves here; called on first use
// of the registry.
void RegisterEngineComponents();

class TemplateLoader;

// Gives a component the fields of one "fields" object of a template file. Missing fields keep
// the component's defaults; a field of the wrong type is reported and skipped.
class FieldReader {
public:
    FieldReader(const Json& fields, std::string context, TemplateLoader* loader)
        : fields_(fields), context_(std::move(context)), loader_(loader) {}

    // The fields as JSON, except that outlines under "paths" read from a template file are one
    // binary value there: Read them with Read.
    const Json& Fields() const { return fields_; }
    bool Has(const char* key) const { return fields_.is_object() && fields_.contains(key); }

    void Read(const char* key, bool& out);
    void Read(const char* key, int& out);
    void Read(const char* key, float& out);
    // As Read, then brought into [lo, hi] with a warning when outside.
    void ReadInRange(const char* key, int& out, int lo, int hi);
    void Read(const char* key, std::string& out);
    void Read(const char* key, Vector2& out);
    void Read(const char* key, Vector3& out);
    void Read(const char* key, Color& out);
    // Outlines: [[[x,y],...],...].
    void Read(const char* key, std::vector<std::vector<Vector2>>& out);
    // A value given as a name, mapped by `parse` (nullopt = unknown name, reported).
    template <class E>
    void ReadNamed(const char* key, E& out,
                   const std::function<std::optional<E>(const std::string&)>& parse) {
        std::string name;
        if (!Has(key)) return;
        Read(key, name);
        if (auto v = parse(name))
            out = *v;
        else
            Warn(std::string("unknown value \"") + name + "\" for " + key);
    }
    // {"ref": "path/from/root"}: resolved once the whole tree is read.
    template <class T>
    void ReadRef(const char* key, Handle<T>& out) {
        std::string path;
        if (!RefPath(key, path)) return;
        Handle<T>* target = &out;
        Defer(path, key, [target](GameObject* g) {
            if constexpr (std::is_same_v<T, GameObject>) {
                *target = g;
                return g != nullptr;
            } else {
                T* c = g ? g->GetComponent<T>() : nullptr;
                *target = c;
                return c != nullptr;
            }
        });
    }
    void Warn(const std::string& what) const;

private:
    bool RefPath(const char* key, std::string& path);
    void Defer(const std::string& path, const char* key, std::function<bool(GameObject*)> bind);
    const Json* Field(const char* key, bool (*ok)(const Json&), const char* expected);

    const Json& fields_;
    std::string context_;
    TemplateLoader* loader_;
};

// Reads an object tree from a template file (see docs/TemplateFormat.md) into a template kept
// outside every scene, ready for Instantiate.
class TemplateLoader {
public:
    // nullptr (and a warning naming `source` and the reason) when the text is not a valid tree.
    static GameObject* Load(const std::string& text, const std::string& source);
    // Every template file of a resources folder in file-name order; bad files are skipped.
    static std::vector<GameObject*> LoadFolder(const std::string& folder);
    // The root object's name without building the tree: read from the text until the name is
    // met, so the opening of a file is enough when the name comes first (as the files write
    // it). Nothing when the text ends or breaks off before it.
    static std::optional<std::string> RootName(const std::string& text);
    // Trees with objects this many levels below the root are bad files (map templates use 3).
    static constexpr int kMaxDepth = 64;

private:
    friend class FieldReader;
    struct PendingRef {
        std::string path;
        std::string context;
        std::function<bool(GameObject*)> bind;
    };
    GameObject* ReadObject(const Json& node, Transform* parent, const std::string& path, int depth);
    // The steps of ReadObject; `here` is the object's path for warnings.
    GameObject* CreateObject(const Json& node, Transform* parent, const std::string& path, int depth,
                             std::string& here);
    void ReadOwnFields(GameObject& g, const Json& node, const std::string& here);
    void ReadComponents(GameObject& g, const Json& components, const std::string& here);
    void ReadChildren(GameObject& g, const Json& node, const std::string& here, const std::string& childPath,
                      int depth);
    // A streamed root's members that the file writes after its children.
    void ReadLateRootMembers(const Json& rootNode, size_t keysBefore);
    void ResolveRefs();
    std::string source_;
    std::vector<PendingRef> refs_;
    GameObject* root_ = nullptr;
};

}  // namespace ml
