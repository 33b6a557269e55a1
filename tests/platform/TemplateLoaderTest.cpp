// Template files are data a player may edit or download: hostile trees and numbers must be
// reported and skipped, never crash or read as other values.

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "support/EngineFixture.h"

using namespace ml;

namespace {

class Numbers : public ComponentT<Numbers> {
public:
    int count = 1;
    float weight = 0.5f;
    std::string TypeName() const override { return "Numbers"; }
    void ReadFields(FieldReader& r) override {
        r.Read("count", count);
        r.Read("weight", weight);
    }
};

// A chain of `depth` objects below the root.
std::string Nested(int depth) {
    std::string text = R"({"format": 1, "root": )";
    for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    return text + "}";
}

bool LastLineHas(const LogCapture& log, const std::string& what) {
    return !log.Lines().empty() && log.Lines().back().text.find(what) != std::string::npos;
}

}  // namespace

class TemplateLoaderTest : public EngineTest {};

TEST_F(TemplateLoaderTest, DeepTreesAreSkippedNotOverflowingTheStack) {
    GameObject* ok = TemplateLoader::Load(Nested(TemplateLoader::kMaxDepth - 1), "deep-ok.json");
    ASSERT_NE(ok, nullptr);
    Engine::Get().Destroy(ok);
    for (int depth : {TemplateLoader::kMaxDepth, 5000, 20000}) {
        LogCapture log;
        EXPECT_EQ(TemplateLoader::Load(Nested(depth), "deep.json"), nullptr) << depth;
        EXPECT_TRUE(LastLineHas(log, "template deep.json skipped: objects nested deeper than")) << depth;
    }
    Step();
    EXPECT_TRUE(Engine::Get().SceneRoots().empty());
}

TEST_F(TemplateLoaderTest, FormatMustBeExactlyOne) {
    const char* const bad[] = {"4294967297", "18446744073709551615", "0", "-1", "1.5", "\"1\"", "2"};
    for (const char* format : bad) {
        LogCapture log;
        const std::string text = std::string(R"({"format": )") + format + R"(, "root": {"name": "x"}})";
        EXPECT_EQ(TemplateLoader::Load(text, "f.json"), nullptr) << format;
        EXPECT_TRUE(LastLineHas(log, "unsupported format version")) << format;
    }
    GameObject* t = TemplateLoader::Load(R"({"format": 1, "root": {"name": "x"}})", "f.json");
    EXPECT_NE(t, nullptr);
}

// Numbers outside what the field can hold are reported and leave the default, whatever
// JSON type they parse as (unsigned values above the signed range included).
TEST_F(TemplateLoaderTest, NumbersOutOfTheFieldsRangeKeepTheDefault) {
    ComponentRegistry::Register<Numbers>("Numbers");
    struct Case {
        const char* count;
        const char* weight;
        int expectedCount;
        float expectedWeight;
        int warnings;
    };
    const Case cases[] = {
        {"7", "2.5", 7, 2.5f, 0},
        {"-2147483648", "-3.4e38", INT32_MIN, -3.4e38f, 0},
        {"18446744073709551615", "1e39", 1, 0.5f, 2},
        {"4294967297", "-1e300", 1, 0.5f, 2},
        {"2147483648", "1e308", 1, 0.5f, 2},
        {"-2147483649", "0", 1, 0, 1},
        {"3.0", "0", 1, 0, 1},  // an integer field takes integers only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " / " + c.weight);
        LogCapture log;
        const std::string text =
            std::string(R"({"root": {"name": "x", "components": [{"type": "Numbers", "fields": {"count": )") +
            c.count + R"(, "weight": )" + c.weight + "}}]}}";
        GameObject* t = TemplateLoader::Load(text, "n.json");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetComponent<Numbers>()->count, c.expectedCount);
        EXPECT_EQ(t->GetComponent<Numbers>()->weight, c.expectedWeight);
        EXPECT_EQ(int(log.Lines().size()), c.warnings);
    }
    LogCapture log;
    GameObject* t = TemplateLoader::Load(
        R"({"root": {"name": "x", "position": [1e39, 2], "scale": [1, 2, 3]}})", "p.json");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->transform().GetLocalPosition().x, 0);
    EXPECT_EQ(t->transform().GetLocalScale().z, 3);
    EXPECT_EQ(log.Lines().size(), 1u);
}

namespace {
class Ranged : public ComponentT<Ranged> {
public:
    int count = 5;
    std::string TypeName() const override { return "Ranged"; }
    void ReadFields(FieldReader& r) override { r.ReadInRange("count", count, 0, 10); }
};
}  // namespace

TEST_F(TemplateLoaderTest, RangedFieldsAreBroughtIntoTheirRange) {
    ComponentRegistry::Register<Ranged>("Ranged");
    const std::pair<const char*, int> cases[] = {
        {"7", 7}, {"-3", 0}, {"11", 10}, {"4294967297", 5}, {"\"x\"", 5}};
    for (const auto& [value, expected] : cases) {
        LogCapture log;
        GameObject* t = TemplateLoader::Load(
            std::string(R"({"root": {"name": "x", "components": [{"type": "Ranged", "fields": {"count": )") +
                value + "}}]}}",
            "r.json");
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetComponent<Ranged>()->count, expected) << value;
    }
}

namespace {

// Points at another object of the same file.
class Pointer : public ComponentT<Pointer> {
public:
    Handle<GameObject> target;
    std::string TypeName() const override { return "Pointer"; }
    void ReadFields(FieldReader& r) override { r.ReadRef("target", target); }
};

}  // namespace

// The root's children are built while the file is parsed when the root's name comes before them;
// any other order of the root's members is read the plain way. Both give the same tree.
TEST_F(TemplateLoaderTest, EveryOrderOfTheRootsMembersGivesTheSameTree) {
    ComponentRegistry::Register<Numbers>("Numbers");
    ComponentRegistry::Register<Pointer>("Pointer");
    const std::string name = R"("name": "Map")";
    const std::string components =
        R"("components": [{"type": "Numbers", "fields": {"count": 7}}, {"type": "Pointer", "fields": {"target": {"ref": "B/Pivot"}}}])";
    const std::string position = R"("position": [1, 2, 0])";
    const std::string children =
        R"("children": [{"name": "A", "components": [{"type": "Numbers", "fields": {"count": 3}}]},
                        {"name": "B", "position": [4, 0, 0], "children": [{"name": "Pivot"}]}])";
    struct Case {
        const char* what;
        std::vector<std::string> members;
    };
    const Case cases[] = {
        {"as the files write it", {name, components, position, children}},
        {"transform and components after the children", {name, children, position, components}},
        {"name after the children", {children, components, name, position}},
        {"name last", {position, components, children, name}},
    };
    for (const Case& c : cases) {
        std::string root;
        for (const std::string& m : c.members) root += (root.empty() ? "" : ", ") + m;
        LogCapture log;
        GameObject* t =
            TemplateLoader::Load(R"({"format": 1, "links": [{"name": "not an object"}], "root": {)" + root +
                                     R"(}, "neighbours": []})",
                                 "order.json");
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_TRUE(log.Lines().empty()) << c.what << ": " << log.Lines().front().text;
        EXPECT_EQ(t->name, "Map") << c.what;
        EXPECT_EQ(t->transform().GetLocalPosition().x, 1) << c.what;
        ASSERT_NE(t->GetComponent<Numbers>(), nullptr) << c.what;
        EXPECT_EQ(t->GetComponent<Numbers>()->count, 7) << c.what;
        const auto kids = t->transform().Children();
        ASSERT_EQ(kids.size(), 2u) << c.what;
        EXPECT_EQ(kids[0]->GetGameObject()->name, "A") << c.what;
        EXPECT_EQ(kids[0]->GetGameObject()->GetComponent<Numbers>()->count, 3) << c.what;
        EXPECT_EQ(kids[1]->GetLocalPosition().x, 4) << c.what;
        GameObject* pivot = t->GetComponent<Pointer>()->target.Get();
        ASSERT_NE(pivot, nullptr) << c.what;
        EXPECT_EQ(pivot->name, "Pivot") << c.what;
        EXPECT_EQ(pivot->transform().GetParent(), kids[1]) << c.what;
    }
}

// A file that goes bad after some of its tiles were built is skipped like any bad file.
TEST_F(TemplateLoaderTest, AFileThatBreaksAfterItsFirstChildrenIsSkipped) {
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"a child without a name", R"({"root": {"name": "r", "children": [{"name": "a"}, {"nom": "b"}]}})",
         "object without a name"},
        {"cut off", R"({"root": {"name": "r", "children": [{"name": "a"}, {"name": "b")", "parse error"},
        {"a second root", R"({"root": {"name": "r", "children": [{"name": "a"}]}, "root": {"name": "s"}})",
         "two root objects"},
        {"a format after the root", R"({"root": {"name": "r", "children": [{"name": "a"}]}, "format": 2})",
         "unsupported format version"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(TemplateLoader::Load(c.text, "bad.json"), nullptr) << c.what;
        EXPECT_TRUE(LastLineHas(log, "template bad.json skipped")) << c.what;
        EXPECT_TRUE(LastLineHas(log, c.reason)) << c.what << ": " << log.Lines().back().text;
    }
}

TEST_F(TemplateLoaderTest, RootNameIsReadWithoutTheRestOfTheFile) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"name first, file cut off after it", R"({"format": 1, "root": {"name": "USA", "children": [{"na)",
         "USA"},
        {"name after the components",
         R"({"root": {"components": [{"type": "T", "fields": {"name": "no"}}], "name": "Late"}})", "Late"},
        {"a child's name is not the root's", R"({"root": {"children": [{"name": "Child"}]}})", std::nullopt},
        {"a name outside the root", R"({"name": "Doc", "root": {"children": []}})", std::nullopt},
        {"cut off before the name", R"({"root": {"components": [)", std::nullopt},
        {"a name that is not a text", R"({"root": {"name": 5}})", std::nullopt},
        {"not a document", "[1, 2]", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(TemplateLoader::RootName(c.text), c.name) << c.what;
}

namespace {

// Keeps the fields it was given, as read.
class RawFields : public ComponentT<RawFields> {
public:
    Json fields;
    std::string TypeName() const override { return "RawFields"; }
    void ReadFields(FieldReader& r) override { fields = r.Fields(); }
};

}  // namespace

// Template files have a reader of their own for speed; it must take exactly the JSON the JSON
// library takes, and read the same values (numbers of the same kind, texts decoded the same).
TEST_F(TemplateLoaderTest, TheTemplateReaderTakesWhatTheJsonLibraryTakes) {
    ComponentRegistry::Register<RawFields>("RawFields");
    const std::string values[] = {
        // texts
        R"("plain")",
        R"("\" \\ \/ \b \f \n \r \t")",
        R"("\u00e9\u4e2d")",
        R"("\ud83d\ude00")",
        "\"caf\xc3\xa9\"",
        "\"\xe4\xb8\xad\xf0\x9f\x98\x80\"",
        R"("\ud83d")",
        R"("\ude00")",
        R"("\ud83d\u0041")",
        "\"\xff\"",
        "\"\xc3\"",
        "\"\xe0\x80\x80\"",
        "\"\xed\xa0\x80\"",
        "\"\xf4\x90\x80\x80\"",
        "\"a\x01\"",
        R"("\x")",
        R"("\u12")",
        R"("\u12G4")",
        R"("open)",
        // numbers
        "0",
        "-0",
        "7",
        "-7",
        "01",
        "-01",
        "1.5",
        "-1.5e3",
        "2.5E-3",
        "1e400",
        "-1e400",
        "1e-400",
        "1.",
        ".5",
        "-",
        "1e",
        "1e+",
        "+1",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "0.1",
        "123456789.987654321",
        // literals and containers
        "true",
        "false",
        "null",
        "tru",
        "nul",
        "[]",
        "{}",
        "[1, [2, {}], {\"a\": [true]}]",
        "[1,]",
        "{\"a\" 1}",
        "{\"a\": 1,}",
        "{1: 2}",
        "[1 2]",
        " \t\r\n[ 1 , 2 ] ",
    };
    for (const std::string& v : values) {
        const std::string text =
            R"({"format": 1, "root": {"name": "x", "components": [{"type": "RawFields", "fields": {"v": )" +
            v + "}}]}}";
        std::optional<Json> expected;
        try {
            expected = Json::parse(text)["root"]["components"][0]["fields"]["v"];
        } catch (const Json::exception&) {  // a parse error or a number overflow
        }
        LogCapture quiet;
        GameObject* t = TemplateLoader::Load(text, "v.json");
        ASSERT_EQ(t != nullptr, expected.has_value()) << v;
        if (!t) {
            EXPECT_TRUE(LastLineHas(quiet, "parse error") || LastLineHas(quiet, "number overflow")) << v;
            continue;
        }
        const Json& got = t->GetComponent<RawFields>()->fields["v"];
        EXPECT_EQ(got.type(), expected->type()) << v;
        EXPECT_EQ(got, *expected) << v;
    }
    for (const std::string& doc :
         {std::string(""), std::string("   "), std::string(R"({"root": {"name": "x"}} x)"),
          std::string(R"({"root": {"name": "x"}}})")}) {
        LogCapture quiet;
        EXPECT_EQ(TemplateLoader::Load(doc, "d.json"), nullptr) << doc;
    }
}

namespace {

class Outlines : public ComponentT<Outlines> {
public:
    std::vector<std::vector<Vector2>> paths{{{9, 9}}};
    std::string TypeName() const override { return "Outlines"; }
    void ReadFields(FieldReader& r) override { r.Read("paths", paths); }
};

}  // namespace

// Outlines ("paths") are read straight from the text into floats: the same values, the same
// warnings and the same refusals as reading them from the JSON library's tree.
TEST_F(TemplateLoaderTest, OutlinesReadStraightFromTheTextAsFromAJsonTree) {
    ComponentRegistry::Register<Outlines>("Outlines");
    const std::string values[] = {
        "[]",
        "[[]]",
        "[[[0,0],[1,0],[1,1]]]",
        " [ [ [ 0.5 , -1.25e2 ] , [3,4] ] , [ [ -0 , 1e-50 ] ] , [ ] ] ",
        "[[[18446744073709551615, -9223372036854775808]]]",
        "[[[123456789012345678901234, 1.00000001]]]",
        "[[[1e39, 0]]]",
        "[[[1e400, 0]]]",
        "[[[1, 2, 3]]]",
        "[[[1]]]",
        "[[[\"a\", 1]]]",
        "[[1, 2]]",
        "[[[[1, 2]]]]",
        "{\"x\": 1}",
        "7",
        "[[[1, 2]],]",
        "[[[01, 2]]]",
        "[[[1, 2]]",
    };
    auto bits = [](const std::vector<std::vector<Vector2>>& paths) {
        std::vector<std::vector<std::pair<uint32_t, uint32_t>>> out;
        for (auto& path : paths) {
            out.emplace_back();
            for (Vector2 p : path)
                out.back().emplace_back(std::bit_cast<uint32_t>(p.x), std::bit_cast<uint32_t>(p.y));
        }
        return out;
    };
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        const std::string fields = R"({"paths": )" + v + "}";
        std::optional<Json> tree;
        try {
            tree = Json::parse(fields);
        } catch (const Json::exception&) {
        }
        LogCapture log;
        GameObject* t = TemplateLoader::Load(
            R"({"format": 1, "root": {"name": "x", "components": [{"type": "Outlines", "fields": )" + fields +
                "}]}}",
            "o.json");
        ASSERT_EQ(t != nullptr, tree.has_value());
        if (!t) {
            EXPECT_TRUE(LastLineHas(log, "parse error") || LastLineHas(log, "number overflow"));
            continue;
        }
        const bool warned = !log.Lines().empty();
        Outlines expected;
        LogCapture plainLog;
        FieldReader plain(*tree, "x", nullptr);
        expected.ReadFields(plain);
        EXPECT_EQ(bits(t->GetComponent<Outlines>()->paths), bits(expected.paths));
        EXPECT_EQ(warned, !plainLog.Lines().empty());
    }
}
