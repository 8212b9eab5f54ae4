#include "Thread.h"

#include <cxxabi.h>

#include <stdexcept>

#include "Logger.h"

namespace corvanite::sys {

void threadEntryPoint(Thread* thread) {
    { std::lock_guard<std::mutex> handedOver(thread->_handOver); }
    // Copied first: a run may destroy its own Thread.
    const std::string name = thread->_name;
    try {
        thread->_runnable->run();
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must unwind to its end
    } catch (const std::exception& e) {
        _logger->log("ERROR", "Thread " + name + " ended by an exception: " + e.what());
    } catch (...) {
        _logger->log("ERROR", "Thread " + name + " ended by an unknown exception");
    }
}

Thread::Thread(std::string name, Runnable* runnable)
    : _runnable(runnable), _name(std::move(name)) {}

Thread::~Thread() {
    if (!_thread || !_thread->joinable()) {
        return;
    }
    // Destroyed by its own run: joining would fail, and the run ends on its own.
    if (_thread->get_id() == std::this_thread::get_id()) {
        _thread->detach();
    } else {
        _thread->join();
    }
}

void Thread::start() {
    if (_runnable == nullptr) {
        throw std::logic_error("Thread " + _name + " has no runnable to start");
    }
    if (_thread && _thread->joinable()) {
        _thread->join();
    }
    std::lock_guard<std::mutex> lock(_handOver);
    _thread = std::make_unique<std::thread>(threadEntryPoint, this);
}

}  // namespace corvanite::sys
