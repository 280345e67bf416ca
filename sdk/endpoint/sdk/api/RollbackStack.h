// The undo steps of a start in progress: each step that started something pushes how to stop it; when
// a later step fails, the stack goes out of scope and its steps run, last pushed first; when the start
// succeeds, dismiss forgets them. Used on one thread.
#pragma once

#include <deque>
#include <functional>

namespace endpoint::sdk::api {

class RollbackStack {
public:
    // With a first undo step; an empty function is not stored.
    explicit RollbackStack(std::function<void()> first);
    // Runs the remaining steps, last pushed first, each removed after it ran. An undo step that throws
    // ends the process: a half-undone start cannot be reported.
    ~RollbackStack();
    RollbackStack(const RollbackStack&) = delete;
    RollbackStack& operator=(const RollbackStack&) = delete;

    // Adds an undo step on top; an empty function is not stored.
    void push(std::function<void()> step);
    // Forgets every step without running it.
    void dismiss();

private:
    std::deque<std::function<void()>> steps_;  // first pushed at the front
};

}  // namespace endpoint::sdk::api
