// A set of signals blocked on this thread for a while: the kernel keeps
// them pending until the mask is put back as it was.
#pragma once

#include <signal.h>

namespace qv {

class SignalsBlocked {
public:
    explicit SignalsBlocked(const sigset_t& signals) noexcept;
    ~SignalsBlocked();
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;

private:
    sigset_t saved_{};
};

}  // namespace qv
