#pragma once
// The undo actions of start-up, run last-added first at the normal end.

#include <functional>
#include <vector>

class ExitSteps {
 public:
  void add(std::function<void()> step) { steps_.push_back(std::move(step)); }
  // Runs every step once, newest first, and forgets them.
  void run() {
    while (!steps_.empty()) {
      auto step = std::move(steps_.back());
      steps_.pop_back();
      step();
    }
  }

 private:
  std::vector<std::function<void()>> steps_;
};
