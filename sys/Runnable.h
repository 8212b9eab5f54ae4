#pragma once

namespace corvanite::sys {

// A job that a Thread runs.
class Runnable {
  public:
    Runnable();
    virtual ~Runnable();

    // The thread's work; runs on the started thread.
    virtual void run() = 0;
};

}  // namespace corvanite::sys
