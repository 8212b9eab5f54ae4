// The JSON documents of the REST service over real HTTP, byte for byte: member order,
// duplicate keys, numbers, escapes, and the recursive forms.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RestSimulation.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/Composite.h"
#include "tarnkit/Container.h"
#include "tarnkit/EntryPoint.h"
#include "tarnkit/EntryPointPublisher.h"
#include "tarnkit/Model.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// A composite model with one container "children", made by the test itself.
class Node : public tarnkit::Model, public tarnkit::Composite {
  public:
    Node(Smp::String8 name, Smp::String8 description, Smp::IObject* parent,
         Smp::String8 containerName = "children")
        : tarnkit::Model(name, description, parent),
          children(AddContainer(containerName, "Children")) {}

    tarnkit::Container* children;
};

// The body with the values that change from run to run replaced: the zulu time and the port
// the server picked.
std::string normalised(std::string body, unsigned short port) {
    const std::string zulu = "\"zulu\":";
    for (std::size_t at = body.find(zulu); at != std::string::npos; at = body.find(zulu, at + 1)) {
        const std::size_t digits = at + zulu.size();
        const std::size_t end = body.find_first_not_of("-0123456789", digits);
        body.replace(digits, end - digits, "Z");
    }
    const std::string portText = "\"" + std::to_string(port) + "\"";
    for (std::size_t at = body.find(portText); at != std::string::npos;
         at = body.find(portText, at + 1)) {
        body.replace(at, portText.size(), "\"PORT\"");
    }
    return body;
}

class RestDocumentsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        simulation = new RestSimulation();
        // A component whose texts need escapes, with a container named like a fixed key.
        auto* others = dynamic_cast<Smp::IComposite*>(simulation->model)->GetContainer("others");
        others->AddComponent(
            new Node("odd", "tab\t \"quoted\" back\\slash \x01 /, caf\xc3\xa9", others, "name"));
        Smp::Services::IScheduler* scheduler = simulation->simulator->GetScheduler();
        scheduler->AddSimulationTimeEvent(RestSimulation::entryPoint(simulation->leaf, "tick"),
                                          9007199254740993, 20, 3);
        scheduler->AddSimulationTimeEvent(RestSimulation::entryPoint(simulation->model, "step"),
                                          1000, 0, -1);
    }
    static void TearDownTestSuite() {
        delete simulation;
        simulation = nullptr;
    }

    static std::string document(const std::string& path) {
        const Reply reply = simulation->get(path);
        EXPECT_EQ(reply.status, 200) << path;
        EXPECT_EQ(reply.contentType, "application/json") << path;
        return normalised(reply.body, simulation->port);
    }

    static RestSimulation* simulation;
};

RestSimulation* RestDocumentsTest::simulation = nullptr;

// The expected document in the file of that name in documents/: the zulu time written as Z,
// the server's port as PORT, no newline at the end.
std::string expected(const std::string& name) {
    std::ifstream file(std::string(CORVANITE_REST_DOCUMENTS) + "/" + name + ".json",
                       std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct DocumentCase {
    const char* path;  // below the route prefix
    const char* file;  // in documents/, without .json
};

const DocumentCase _documentCases[] = {
    {"", "simulator"},
    {"?recursive=true", "simulator-recursive"},
    {"/state", "state"},
    {"/scheduleQueue", "schedule-queue"},
    {"/Models/m1", "component"},
    {"/Models/m1?recursive=true", "component-recursive"},
    {"/Models/m1/fields", "fields"},
    {"/Models/m1/entrypoints", "entrypoints"},
    {"/Models/m1/fields/int32Array3", "field-array"},
    {"/Models/m1/fields/struct", "field-image"},
    {"/Models/m1/children/leaf/entrypoints", "entrypoints-leaf"},
    {"/Models/m1/others/odd", "component-escapes"},
    {"/Services/rest", "component-service"},
};

TEST_F(RestDocumentsTest, WholeDocuments) {
    for (const DocumentCase& c : _documentCases) {
        const std::string body = document(c.path);
        EXPECT_EQ(body, expected(c.file)) << c.path;
    }
}

}  // namespace

// A chain of components nested that deep below m1's container "others", taken apart from the
// bottom up so that its destruction needs no deep recursion either.
class Chain {
  public:
    Chain(Smp::IContainer* container, int depth) : top_(container) {
        nodes_.push_back(new Node("n", "", container));
        container->AddComponent(nodes_.back());
        while (static_cast<int>(nodes_.size()) < depth) {
            Node* parent = nodes_.back();
            nodes_.push_back(new Node("n", "", parent->children));
            parent->children->AddComponent(nodes_.back());
        }
    }
    ~Chain() {
        while (nodes_.size() > 1) {
            Node* last = nodes_.back();
            nodes_.pop_back();
            nodes_.back()->children->RemoveComponent(last);
            delete last;
        }
        dynamic_cast<tarnkit::Container*>(top_)->RemoveComponent(nodes_.front());
        delete nodes_.front();
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

  private:
    Smp::IContainer* top_;
    std::vector<Node*> nodes_;
};

// The depth of the chain in a recursive document: how many times "children" leads to one more
// component.
int depthOf(const rapidjson::Value& component) {
    int depth = 1;
    for (const rapidjson::Value* node = &component;
         node->HasMember("children") && node->FindMember("children")->value.Size() == 1;
         node = &node->FindMember("children")->value[0]) {
        ++depth;
    }
    return depth;
}

TEST(RestDeepTreeTest, ADeepTreeGivesAValidRecursiveDocument) {
    constexpr int depth = 12000;
    RestSimulation simulation;
    Chain chain(dynamic_cast<Smp::IComposite*>(simulation.model)->GetContainer("others"), depth);
    for (const char* path : {"/Models/m1/others/n?recursive=true", "?recursive=true"}) {
        const Reply reply = simulation.get(path);
        ASSERT_EQ(reply.status, 200) << path;
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(reply.body.c_str());
        ASSERT_FALSE(document.HasParseError()) << path;
        const rapidjson::Value& top =
            path[0] == '/' ? document : document["Models"][0]["others"][0];
        EXPECT_EQ(depthOf(top), depth) << path;
        EXPECT_TRUE(document.HasMember("timestamp")) << path;
    }
}

// A container that holds what it is given, null too: a collection read past a removal gives
// null where a component was.
class OpenContainer : public tarnkit::Object, public virtual Smp::IContainer {
  public:
    OpenContainer(Smp::String8 name, Smp::IObject* parent) : Object(name, "", parent, false) {}

    const Smp::ComponentCollection* GetComponents() const override { return &components_; }
    Smp::IComponent* GetComponent(Smp::String8 name) const override { return components_.at(name); }
    void AddComponent(Smp::IComponent* component) override { components_.append(component); }
    Smp::Int64 GetCount() const override { return static_cast<Smp::Int64>(components_.size()); }

  private:
    tarnkit::OwnedCollection<Smp::IComponent> components_;
};

// A composite model whose entry points, and whose container "children", hold a null element
// between two others.
class Gapped : public tarnkit::Model,
               public tarnkit::EntryPointPublisher,
               public virtual Smp::IComposite {
  public:
    explicit Gapped(Smp::IObject* parent)
        : Model("gapped", "", parent), children_("children", this) {
        AddEntryPoint(new tarnkit::EntryPoint("first", "", this));
        AddEntryPoint(nullptr);
        AddEntryPoint(new tarnkit::EntryPoint("last", "", this));
        children_.AddComponent(new Node("a", "", &children_));
        children_.AddComponent(nullptr);
        children_.AddComponent(new Node("b", "", &children_));
        containers_.append(&children_);
    }

    const Smp::ContainerCollection* GetContainers() const override { return &containers_; }
    Smp::IContainer* GetContainer(Smp::String8 name) const override { return containers_.at(name); }

  private:
    OpenContainer children_;
    tarnkit::Collection<Smp::IContainer> containers_;
};

// The kernel brings a model with gaps up to its phase, and every document leaves the gaps out.
TEST(RestGapsTest, NullElementsOfCollectionsAreLeftOut) {
    RestSimulation simulation;
    simulation.simulator->AddModel(new Gapped(simulation.simulator));
    const std::string entryPoints =
        R"("entrypoints":[{"name":"first","description":""},{"name":"last","description":""}])";
    const struct {
        const char* path;
        std::vector<std::string> fragments;  // found in the body
    } cases[] = {
        {"/Models/gapped", {R"("entrypoints":["first","last"])", R"("children":["a","b"])"}},
        {"/Models/gapped/entrypoints", {"{" + entryPoints}},
        {"/Models/gapped?recursive=true",
         {entryPoints, R"("children":[{"name":"a",)", R"(},{"name":"b",)"}},
        {"?recursive=true", {R"({"name":"gapped",)"}},
    };
    for (const auto& c : cases) {
        const Reply reply = simulation.get(c.path);
        EXPECT_EQ(reply.status, 200) << c.path;
        for (const std::string& fragment : c.fragments) {
            EXPECT_NE(reply.body.find(fragment), std::string::npos)
                << c.path << ": " << fragment << " in " << reply.body;
        }
    }
}

// Bytes that are not UTF-8 in names, descriptions and echoed paths reach the client as U+FFFD:
// every document parses as strict UTF-8 JSON.
TEST(RestUtf8Test, DocumentsAreValidUtf8) {
    RestSimulation simulation;
    auto* others = dynamic_cast<Smp::IComposite*>(simulation.model)->GetContainer("others");
    others->AddComponent(new Node("bad\xff", "cut \xe2\x82 short", others, "sub\xc0\xaf"));
    const std::string bad = "\xef\xbf\xbd";
    const struct {
        const char* path;
        int status;
        std::string text;  // found in the body
    } cases[] = {
        {"/Models/m1", 200, "\"bad" + bad + "\""},
        {"/Models/m1?recursive=true", 200, "\"cut " + bad + bad + " short\""},
        {"?recursive=true", 200, "\"sub" + bad + bad + "\":[]"},
        {"/Models/m1/others/bad\xff", 200, "\"name\":\"bad" + bad + "\""},
        {"/Models/m\xfe/fields", 404, "'/Models/m" + bad + "'"},
        {"/Models/m1/fields/f\xe0\x80", 404, "'f" + bad + bad + "'"},
    };
    for (const auto& c : cases) {
        const Reply reply = simulation.get(c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        rapidjson::Document document;
        document.Parse<rapidjson::kParseValidateEncodingFlag>(reply.body.c_str());
        EXPECT_FALSE(document.HasParseError()) << c.path << ": " << reply.body;
        EXPECT_NE(reply.body.find(c.text), std::string::npos) << c.path << ": " << reply.body;
    }
}
