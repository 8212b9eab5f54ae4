// The JSON documents of the REST service over real HTTP, byte for byte: member order,
// duplicate keys, numbers, escapes, and the recursive forms.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "RestSimulation.h"
#include "Smp/Services/IScheduler.h"
#include "tarnkit/Composite.h"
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

const DocumentCase DocumentCases[] = {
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
    for (const DocumentCase& c : DocumentCases) {
        const std::string body = document(c.path);
        EXPECT_EQ(body, expected(c.file)) << c.path;
    }
}

}  // namespace
