#include "SessionRunner.h"

namespace tk880::serial {

SessionRunner::~SessionRunner()
{
    // The dialog is going: end the wait at once rather than after the exchange.
    stop_ = true;
    clock_.cancel();
    finish();
}

void SessionRunner::finish()
{
    if (thread_.joinable())
        thread_.join();
}

}  // namespace tk880::serial
