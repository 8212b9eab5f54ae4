// The routes of the REST service over real HTTP: reply forms, headers, path rules, documents.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <utility>
#include <vector>

#include "RestSimulation.h"

namespace {

using resttest::Reply;
using resttest::RestSimulation;

// Every routed reply must carry these four headers in exactly this order. The route test compares
// the ordered list, so reordering, dropping or repeating a header fails it.
const std::vector<std::pair<std::string, std::string>> _accessHeaders = {
    {"Access-Control-Origin", "*"},
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "GET, POST"},
    {"Access-Control-Allow-Headers", "Content-Type"},
};

// The access-control headers, in the order sent.
std::vector<std::pair<std::string, std::string>> accessHeadersOf(const Reply& reply) {
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& header : reply.headers) {
        // rfind at position 0 tests only for the prefix. Headers are kept in the order received,
        // and a repeated header shows up as an extra pair.
        if (header.first.rfind("Access-Control-", 0) == 0) {
            found.push_back(header);
        }
    }
    return found;
}

// A failed parse is reported as a non-fatal expectation, and the document is returned anyway.
rapidjson::Document parsed(const Reply& reply) {
    rapidjson::Document document;
    document.Parse(reply.body.c_str());
    EXPECT_FALSE(document.HasParseError()) << reply.body;
    return document;
}

// Keys come in document order, which lets tests check the order of members and not only their
// presence.
std::vector<std::string> keysOf(const rapidjson::Value& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.GetObject()) {
        keys.emplace_back(member.name.GetString());
    }
    return keys;
}

// Expects every element to be a string, as in the names form of a document.
std::vector<std::string> textsOf(const rapidjson::Value& array) {
    std::vector<std::string> texts;
    for (const auto& element : array.GetArray()) {
        texts.emplace_back(element.GetString());
    }
    return texts;
}

// One simulation serves every test in the suite, so a change made by one test stays for the next.
// The route cases' successful POSTs write int32 and the state.
class RestRoutesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { simulation = new RestSimulation(); }
    static void TearDownTestSuite() {
        delete simulation;
        simulation = nullptr;
    }
    static RestSimulation* simulation;
};

RestSimulation* RestRoutesTest::simulation = nullptr;

struct RouteCase {
    const char* method;
    const char* path;  // below the route prefix
    const char* body;
    int status;
    const char* contentType;
    // When text is null, the body is only required to parse as JSON.
    const char* text;  // the whole body, or null when it is a JSON document
};

// A path that misses a component or field answers 404 in JSON with errmsg, while a refused body
// answers 422 in plain text. The path is checked before the body: POST to m2 with "not json" still
// reports the path. A value must be a JSON string. The int32 image 20000000 is the bytes 0x20 0 0
// 0, which writes 32 back.
const RouteCase _routeCases[] = {
    {"GET", "", "", 200, "application/json", nullptr},
    {"GET", "/state", "", 200, "application/json", nullptr},
    {"GET", "/scheduleQueue", "", 200, "application/json", nullptr},
    {"GET", "/Models/m1", "", 200, "application/json", nullptr},
    {"GET", "/Models", "", 404, "application/json",
     R"({"errmsg":"404 Not Found : the path '/Models' does not lead to a component."})"},
    {"GET", "/Models/nothing/fields", "", 404, "application/json",
     R"({"errmsg":"404 Not Found : the path '/Models/nothing' does not lead to a component."})"},
    {"GET", "/Models/m1/fields/speed", "", 404, "application/json",
     R"({"errmsg":"404 Not Found : the field 'speed' does not exist for the component '/Models/m1'."})"},
    {"GET", "/Models/m1/fields/int32/x", "", 404, "application/json",
     R"({"errmsg":"404 Not Found : the path '/Models/m1/fields/int32/x' does not lead to a component."})"},
    {"POST", "/Models/m1/int32", R"({"value":"00"})", 404, "application/json",
     R"({"errmsg":"404 Not Found : POST request does not lead to a field."})"},
    {"POST", "/Models/m2/fields/int32", "not json", 404, "application/json",
     R"({"errmsg":"404 Not Found : the path '/Models/m2' does not lead to a component."})"},
    {"POST", "/Models/m1/fields/speed", R"({"value":"00"})", 404, "application/json",
     R"({"errmsg":"404 Not Found : the field 'speed' does not exist for the component '/Models/m1'."})"},
    {"POST", "/Models/m1/fields/int32", R"({"value":32})", 422, "text/plain",
     "Invalid json found in the body request."},
    {"POST", "/Models/m1/fields/int32", "", 422, "text/plain",
     "Invalid json found in the body request."},
    {"POST", "/Models/m1/fields/int32", "[]", 422, "text/plain",
     "Invalid json found in the body request."},
    {"POST", "/Models/m1/fields/int32", R"({"value":"20000000"})", 200, "text/plain", ""},
    {"POST", "/state", "", 422, "text/plain", "Invalid json."},
    {"POST", "/state", R"({"id":5})", 422, "text/plain", "Invalid json."},
    {"POST", "/state", R"({"id":6,"filename":3})", 422, "text/plain", "Invalid json."},
    {"POST", "/state", R"({"id":1})", 422, "text/plain", "Invalid json."},  // refused
    {"POST", "/state", R"({"id":7})", 200, "text/plain", ""},
    {"POST", "/scheduleQueue", "", 422, "text/plain", "Invalid json."},
    {"POST", "/scheduleQueue", "[]", 422, "text/plain", "Invalid entrypoint."},
};

// Sends through resttest::request with the route prefix, so the method can be chosen for each
// case.
TEST_F(RestRoutesTest, EveryReplyHasItsFormAndTheAccessHeaders) {
    for (const RouteCase& c : _routeCases) {
        const std::string what = std::string(c.method) + " " + c.path + " " + c.body;
        const Reply reply =
            resttest::request(simulation->port, c.method, simulation->prefix + c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << what;
        EXPECT_EQ(reply.contentType, c.contentType) << what;
        if (c.text != nullptr) {
            EXPECT_EQ(reply.body, c.text) << what;
        } else {
            parsed(reply);
        }
        EXPECT_EQ(accessHeadersOf(reply), _accessHeaders) << what;
    }
}

// The bare prefix, a path beside the routes, and a route asked with a method other than GET or
// POST all answer 404 with no access-control headers.
TEST_F(RestRoutesTest, ARequestUnderNoRouteHasNoAccessHeaders) {
    const std::pair<const char*, const char*> cases[] = {
        {"GET", "/api/v1/other"},
        {"GET", "/api/v1"},
        {"PUT", "/api/v1/sim/state"},
        {"DELETE", "/api/v1/sim"},
    };
    for (const auto& c : cases) {
        const Reply reply = resttest::request(simulation->port, c.first, c.second);
        EXPECT_EQ(reply.status, 404) << c.first << " " << c.second;
        EXPECT_TRUE(accessHeadersOf(reply).empty()) << c.first << " " << c.second;
    }
}

// Member order is exact: the containers come before timestamp, which is last. In this form Models
// lists names only. zulu must be an integer in the JSON text, with no fractional part.
TEST_F(RestRoutesTest, SimulatorDocumentHasItsContainersAndATimestamp) {
    const rapidjson::Document document = parsed(simulation->get(""));
    EXPECT_EQ(keysOf(document), (std::vector<std::string>{"name", "description", "state", "Models",
                                                          "Services", "timestamp"}));
    EXPECT_STREQ(document["name"].GetString(), "sim");
    EXPECT_EQ(keysOf(document["state"]), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(document["state"]["id"].GetInt(), 3);
    EXPECT_STREQ(document["state"]["name"].GetString(), "SSK_Standby");
    EXPECT_EQ(textsOf(document["Models"]), std::vector<std::string>{"m1"});
    EXPECT_EQ(keysOf(document["timestamp"]),
              (std::vector<std::string>{"zulu", "simulation", "epoch", "mission"}));
    EXPECT_TRUE(document["timestamp"]["zulu"].IsInt64()) << "integral numbers have no fraction";
}

// Only the exact lower-case value true turns the recursive form on. In that form a model and its
// fields appear as objects rather than names, and IsObject tells the two forms apart.
TEST_F(RestRoutesTest, OnlyRecursiveTrueGivesTheRecursiveForm) {
    const std::pair<const char*, bool> cases[] = {
        {"?recursive=true", true}, {"?recursive=TRUE", false}, {"?recursive=1", false},
        {"?recursive", false},     {"?recursive=yes", false},  {"", false},
    };
    for (const auto& c : cases) {
        const rapidjson::Document document = parsed(simulation->get(c.first));
        const rapidjson::Value& m1 = document["Models"][0];
        EXPECT_EQ(m1.IsObject(), c.second) << c.first;
        const rapidjson::Document component =
            parsed(simulation->get(std::string("/Models/m1") + c.first));
        EXPECT_EQ(component["fields"][0].IsObject(), c.second) << c.first;
    }
}

// In the names form, each of m1's containers appears as its own key after entrypoints and before
// timestamp. Each one is an array of names, even when empty as others is. Entry points keep their
// published order, step then fail.
TEST_F(RestRoutesTest, ComponentDocumentsInBothForms) {
    const rapidjson::Document names = parsed(simulation->get("/Models/m1"));
    EXPECT_EQ(keysOf(names),
              (std::vector<std::string>{"name", "description", "uuid", "state", "fields",
                                        "entrypoints", "children", "others", "timestamp"}));
    EXPECT_EQ(textsOf(names["entrypoints"]), (std::vector<std::string>{"step", "fail"}));
    EXPECT_EQ(textsOf(names["children"]), std::vector<std::string>{"leaf"});
    EXPECT_TRUE(names["others"].IsArray() && names["others"].Empty());
    EXPECT_STREQ(names["state"]["name"].GetString(), "CSK_Connected");

    const rapidjson::Document recursive = parsed(simulation->get("/Models/m1?recursive=true"));
    const rapidjson::Value& leaf = recursive["children"][0];
    EXPECT_STREQ(leaf["name"].GetString(), "leaf");
    EXPECT_TRUE(leaf["fields"][0].HasMember("value"));
    EXPECT_TRUE(recursive["others"].IsArray() && recursive["others"].Empty());

    // The service: no containers; its own entry points only, in order.
    const rapidjson::Document service = parsed(simulation->get("/Services/rest"));
    EXPECT_EQ(textsOf(service["fields"]), (std::vector<std::string>{"family", "host", "port"}));
    EXPECT_EQ(textsOf(service["entrypoints"]),
              (std::vector<std::string>{"onsimexecuting", "onsimleavingexec"}));
    EXPECT_FALSE(service.HasMember("children"));
}

// The last path segment chooses the document. fields or entrypoints give just that list and a
// timestamp, a field name gives the field's document, and a component name gives the component's.
// leaf has no containers, so its keys go straight from entrypoints to timestamp.
TEST_F(RestRoutesTest, PathRulesChooseTheReply) {
    const struct {
        const char* path;
        std::vector<std::string> keys;
    } cases[] = {
        {"/Models/m1/fields", {"fields", "timestamp"}},
        {"/Models/m1/entrypoints", {"entrypoints", "timestamp"}},
        {"/Models/m1/children/leaf/entrypoints", {"entrypoints", "timestamp"}},
        {"/Models/m1/fields/int32",
         {"name", "description", "viewKind", "isState", "isInput", "isOutput", "type", "value",
          "timestamp"}},
        {"/Models/m1/children/leaf",
         {"name", "description", "uuid", "state", "fields", "entrypoints", "timestamp"}},
    };
    for (const auto& c : cases) {
        const rapidjson::Document document = parsed(simulation->get(c.path));
        EXPECT_EQ(keysOf(document), c.keys) << c.path;
    }
    // In this list each entry point is an object with name and description, not a plain name as in
    // the component document.
    const rapidjson::Document entryPoints = parsed(simulation->get("/Models/m1/entrypoints"));
    EXPECT_STREQ(entryPoints["entrypoints"][1]["name"].GetString(), "fail");
    EXPECT_STREQ(entryPoints["entrypoints"][1]["description"].GetString(), "Throws");
}

// The state route gives the kind's id and name, followed by a timestamp.
TEST_F(RestRoutesTest, StateDocumentIsTheKindAndATimestamp) {
    const rapidjson::Document document = parsed(simulation->get("/state"));
    EXPECT_EQ(keysOf(document), (std::vector<std::string>{"id", "name", "timestamp"}));
    EXPECT_STREQ(document["name"].GetString(), "SSK_Standby");
}

// The service's three fields are inputs only, each with view kind 3, and each value is given as
// text.
TEST_F(RestRoutesTest, PublishedFieldsOfTheService) {
    const rapidjson::Document fields = parsed(simulation->get("/Services/rest/fields"));
    const struct {
        const char* name;
        const char* description;
        const char* kind;
    } cases[] = {{"family", "IP family.", "PTK_Int32"},
                 {"host", "Host.", "PTK_String8"},
                 {"port", "Port.", "PTK_UInt16"}};
    ASSERT_EQ(fields["fields"].Size(), 3u);
    for (rapidjson::SizeType i = 0; i < 3; ++i) {
        const rapidjson::Value& field = fields["fields"][i];
        EXPECT_STREQ(field["name"].GetString(), cases[i].name);
        EXPECT_STREQ(field["description"].GetString(), cases[i].description);
        EXPECT_STREQ(field["type"]["primitive"]["name"].GetString(), cases[i].kind);
        EXPECT_EQ(field["viewKind"].GetInt(), 3);
        EXPECT_FALSE(field["isState"].GetBool());
        EXPECT_TRUE(field["isInput"].GetBool());
        EXPECT_FALSE(field["isOutput"].GetBool());
    }
    EXPECT_STREQ(fields["fields"][0]["value"].GetString(), "2");
    EXPECT_STREQ(fields["fields"][1]["value"].GetString(), "127.0.0.1");
    // The port is compared with the one the simulation recorded, because the server picks it when
    // it starts.
    EXPECT_EQ(fields["fields"][2]["value"].GetString(), std::to_string(simulation->port));
}

}  // namespace
