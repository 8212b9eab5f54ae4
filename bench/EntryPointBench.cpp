// The cost of a LuaModel entry point's Execute against a bare lua_pcall of the same Lua
// function from C, with a message handler and one userdata argument as the model has.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchReporter.h"
#include "Smp/IComposite.h"
#include "Smp/IEntryPoint.h"
#include "Smp/ISimulator.h"
#include "corvanite/kern/Kernel.h"
#include "model/LuaModel.h"

namespace {

// C++ allocations made anywhere in the process, counted to show whether Execute allocates.
std::atomic<long> _allocations{0};

// The body of the model's entry point, as the baseline runs it.
constexpr const char* _stepFunction = "count = 0 return function(self) count = count + 1 end";

// A simulator holding one connected model of the script bench/models/counter.lua.
class ModelFixture {
  public:
    ModelFixture() : simulator(CreateSimulator("bench", "", nullptr)) {
        auto* models = simulator->GetContainer("Models");
        const std::string name = std::string("counter=") + CORVANITE_BENCH_MODELS "/counter.lua";
        simulator->AddModel(new corvanite::lua::LuaModel(name.c_str(), "", models));
        simulator->Publish();
        simulator->Configure();
        simulator->Connect();
        auto* model = dynamic_cast<Smp::IEntryPointPublisher*>(models->GetComponent("counter"));
        step = model ? model->GetEntryPoint("step") : nullptr;
        if (step == nullptr) throw std::runtime_error("the model has no entry point \"step\"");
    }

    std::unique_ptr<Smp::ISimulator> simulator;
    Smp::IEntryPoint* step = nullptr;
};

// A bare Lua state with the same function, its message handler and a userdata argument, each
// held in the registry: one call pushes the three and makes one protected call.
class BareFixture {
  public:
    BareFixture() : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        if (luaL_dostring(L_, _stepFunction) != LUA_OK) {
            throw std::runtime_error(lua_tostring(L_, -1));
        }
        function_ = luaL_ref(L_, LUA_REGISTRYINDEX);
        lua_pushcfunction(L_, &traceback);
        handler_ = luaL_ref(L_, LUA_REGISTRYINDEX);
        lua_newuserdatauv(L_, sizeof(void*), 0);
        argument_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~BareFixture() { lua_close(L_); }

    void call() const {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, handler_);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, function_);
        lua_rawgeti(L_, LUA_REGISTRYINDEX, argument_);
        if (lua_pcall(L_, 1, 0, -3) != LUA_OK) lua_pop(L_, 1);
        lua_pop(L_, 1);
    }

  private:
    static int traceback(lua_State* L) {
        luaL_traceback(L, L, lua_tostring(L, 1), 1);
        return 1;
    }

    lua_State* L_;
    int function_ = LUA_NOREF;
    int handler_ = LUA_NOREF;
    int argument_ = LUA_NOREF;
};

void BM_LuaModelExecute(benchmark::State& state) {
    static ModelFixture fixture;
    const long before = _allocations.load();
    for (auto _ : state) fixture.step->Execute();
    state.counters["allocs/call"] =
        benchmark::Counter(static_cast<double>(_allocations.load() - before) /
                           static_cast<double>(state.iterations()));
}

void BM_BareLuaPcall(benchmark::State& state) {
    static BareFixture fixture;
    for (auto _ : state) fixture.call();
}

BENCHMARK(BM_LuaModelExecute)->Repetitions(15);
BENCHMARK(BM_BareLuaPcall)->Repetitions(15);

}  // namespace

// Out of line, so that the compiler does not pair these malloc and free calls as mismatched.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++_allocations;
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept {
    std::free(block);
}
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}

// The repetitions of the two benchmarks run interleaved in random order, so that a change of
// the machine's load touches both alike; the command line may still override it.
int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    corvanite::bench::BenchReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("LuaModel Execute / bare lua_pcall", "BM_LuaModelExecute",
                        "BM_BareLuaPcall", 1.3);
    benchmark::Shutdown();
    return 0;
}
