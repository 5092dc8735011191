#include "process/signals_blocked.h"

namespace qv {

SignalsBlocked::SignalsBlocked(const sigset_t& signals) noexcept { ::pthread_sigmask(SIG_BLOCK, &signals, &saved_); }

SignalsBlocked::~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace qv
