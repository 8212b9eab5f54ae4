#include "Thread.h"

#include <cxxabi.h>

#include <stdexcept>

#include "Logger.h"

namespace corvanite::sys {

void threadEntryPoint(Thread* thread) {
    { std::lock_guard<std::mutex> handedOver(thread->handOver_); }
    // Copied first: a run may destroy its own Thread.
    const std::string name = thread->name_;
    try {
        thread->runnable_->run();
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation must unwind to its end
    } catch (const std::exception& e) {
        _logger->log("ERROR", "Thread " + name + " ended by an exception: " + e.what());
    } catch (...) {
        _logger->log("ERROR", "Thread " + name + " ended by an unknown exception");
    }
}

Thread::Thread(std::string name, Runnable* runnable)
    : runnable_(runnable), name_(std::move(name)) {}

Thread::~Thread() {
    if (!thread_ || !thread_->joinable()) {
        return;
    }
    // Destroyed by its own run: joining would fail, and the run ends on its own.
    if (thread_->get_id() == std::this_thread::get_id()) {
        thread_->detach();
    } else {
        thread_->join();
    }
}

void Thread::start() {
    if (runnable_ == nullptr) {
        throw std::logic_error("Thread " + name_ + " has no runnable to start");
    }
    if (thread_ && thread_->joinable()) {
        thread_->join();
    }
    std::lock_guard<std::mutex> lock(handOver_);
    thread_ = std::make_unique<std::thread>(threadEntryPoint, this);
}

}  // namespace corvanite::sys
