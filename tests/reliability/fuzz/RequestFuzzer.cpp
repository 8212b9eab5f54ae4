// libFuzzer target of the request path from bytes to reply: the bytes of one input go, as
// they are, over a loopback connection to the REST service of an executing simulation, through
// the HTTP parser, the router, the JSON bodies and the hexadecimal restore of the fields. The
// server must answer with HTTP replies and close the connection once the input has
// ended, within bounded time, and keep serving.
//
// State commands are left out: they can store to and restore from any file, and stop the
// simulation for good. The simulation is made anew now and then, so that events that inputs
// schedule for later do not pile up.
#include <dlfcn.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "RestSimulation.h"
#include "Smp/Services/IScheduler.h"

namespace {

constexpr std::size_t InputsPerSimulation = 2000;
constexpr auto ExchangeLimit = std::chrono::seconds(20);

std::unique_ptr<resttest::RestSimulation> simulation;
std::size_t inputs = 0;

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "request fuzzer: %s\n", what.c_str());
    std::abort();
}

void newSimulation() {
    simulation.reset();
    simulation = std::make_unique<resttest::RestSimulation>();
    simulation->simulator->GetScheduler()->AddSimulationTimeEvent(
        resttest::RestSimulation::entryPoint(simulation->model, "step"), 0, 1000000, -1);
    simulation->simulator->Run();
}

// Sends the bytes, ends the sending side, and reads until the server closes.
std::string exchange(const std::string& bytes) {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream(io);
    stream.expires_after(ExchangeLimit);
    const boost::asio::ip::tcp::endpoint server(boost::asio::ip::make_address("127.0.0.1"),
                                                simulation->port);
    boost::beast::error_code error;
    // The fuzzer's timer signal may interrupt a system call: that is tried again.
    do {
        stream.socket().close(error);
        stream.connect(server, error);
    } while (error == boost::asio::error::interrupted);
    if (error) {
        fault("cannot connect: " + error.message());
    }
    boost::asio::write(stream, boost::asio::buffer(bytes), error);  // the server may close first
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, error);
    std::string reply;
    char chunk[4096];
    for (;;) {
        const std::size_t read = stream.read_some(boost::asio::buffer(chunk), error);
        reply.append(chunk, read);
        if (error == boost::beast::error::timeout) {
            fault("the server neither answered nor closed in time");
        }
        if (error && error != boost::asio::error::interrupted) {
            return reply;
        }
    }
}

void checkServing() {
    const resttest::Reply reply = simulation->get("");
    if (reply.status != 200) {
        fault("the simulator document failed after an input: " + reply.body);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The fuzzer keeps the coverage counters of every loaded library: none may be unloaded
    // when a simulation goes.
    for (const char* name : {"corvanite_kern", "corvanite_testpkg", "corvanite_rest"}) {
        if (dlopen(resttest::libraryPath(name).c_str(), RTLD_NOW | RTLD_NODELETE) == nullptr) {
            fault(dlerror());
        }
    }
    newSimulation();
    // At exit the simulation goes before the kernel's own statics, which were made after it.
    std::atexit([] { simulation.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find("state") != std::string::npos) {
        return 0;
    }
    if (++inputs % InputsPerSimulation == 0) {
        newSimulation();
    }
    const std::string reply = exchange(bytes);
    if (!reply.empty() && reply.rfind("HTTP/1.", 0) != 0) {
        fault("a reply that is no HTTP/1.x response: " + reply.substr(0, 80));
    }
    if (inputs % 64 == 0) {
        checkServing();
    }
    return 0;
}
