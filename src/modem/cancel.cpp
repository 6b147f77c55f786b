/*
 * Keeps one token pointer per thread; ScopedCancel scopes nest, and with no token set
 * CancelRequested is false.
 */
#include "modem/cancel.h"

namespace vyk::modem {

namespace {
thread_local const CancelToken* t_token = nullptr;
}

bool CancelRequested() { return t_token && t_token->Cancelled(); }

ScopedCancel::ScopedCancel(const CancelToken* token) : previous_(t_token) { t_token = token; }
ScopedCancel::~ScopedCancel() { t_token = previous_; }

}  // namespace vyk::modem
