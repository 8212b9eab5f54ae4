#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Runnable.h"

namespace corvanite::sys {

class Thread;

// What a started thread runs: the thread's runnable, once. An exception that leaves the
// runnable is logged as an error instead of ending the process.
void threadEntryPoint(Thread* thread);

// A named thread that runs a Runnable, one run at a time, each run on a new system thread.
// One owner starts and destroys it; it is not guarded against concurrent use.
class Thread {
  public:
    // Keeps both; starts nothing. The runnable is not owned and must outlive every run.
    Thread(std::string name, Runnable* runnable);
    // Waits for a run that has not finished.
    virtual ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Waits for the previous run, then runs the runnable on a new thread. Throws
    // std::logic_error without a runnable, std::system_error when the previous run cannot be
    // joined (from its own run) or no thread can be made; the previous thread is then kept.
    void start();

  private:
    friend void threadEntryPoint(Thread* thread);

    Runnable* runnable_;
    std::string name_;
    std::unique_ptr<std::thread> thread_;
    // Held by start() while it stores the new thread; the run takes it once before it
    // begins, so that the run sees its own thread object.
    std::mutex handOver_;
};

}  // namespace corvanite::sys
