/*
 * Forks, runs the attempt in the child and ends the child with its result, while the parent waits
 * and turns the child's status into the returned code.
 */
#include "in_child.h"

#include <sys/wait.h>
#include <unistd.h>

int InChild(const std::function<bool()>& attempt) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(attempt() ? 0 : 1); // no destructors of the parent's objects
    }
    int status = 0;
    // A child ended by a signal is not WIFEXITED, so it gives -1 like a failed fork.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
