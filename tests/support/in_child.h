#pragma once

#include <functional>

// Runs `attempt` in a child process of the test, so that limits, users, mounts and namespaces
// set there stay there, and gives the child's exit code: 0 when `attempt` returned true, 1 when
// it returned false, -1 when the child could not start or did not exit.
int InChild(const std::function<bool()>& attempt);
